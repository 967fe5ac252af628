// Filters for the system's file dialogs.
#include "host/bridge/file_dialog_filter.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(FileDialogFilter, PairsSeparatedByNulsAndEndedByTwo) {
  EXPECT_EQ(NulSeparatedFilter("XML Visual Lectures (*.xvl)|*.xvl|All Files (*.*)|*.*||"),
            "XML Visual Lectures (*.xvl)\0*.xvl\0All Files (*.*)\0*.*\0\0"s);
  EXPECT_EQ(NulSeparatedFilter("Pictures|*.jpg"), "Pictures\0*.jpg\0\0"s);
  EXPECT_EQ(NulSeparatedFilter("Pictures|*.jpg|"), "Pictures\0*.jpg\0\0"s);
  EXPECT_EQ(NulSeparatedFilter(""), "\0\0"s);
}
