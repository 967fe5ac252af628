// The 64-bit helper's pipe messages and command data as both sides read
// them, and the failures the engine makes of its answers.
#include "setup/foundation/helper64.h"

#include <gtest/gtest.h>

#include <cstring>

#include "setup/foundation/regdll.h"
#include "setup/foundation/system_text.h"
#include "tests/setup/foundation/marked_messages.h"

namespace {

uint32_t le32At(const std::vector<uint8_t>& b, size_t offset) {
  return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
         uint32_t(b[offset + 3]) << 24;
}

TEST(HelperMessages, RequestHeaderThenDataAndParsedBack) {
  const std::vector<uint8_t> data = {1, 2, 3};
  auto message = BuildHelperRequest(7, kHelperCommandRegisterServer, data);
  ASSERT_EQ(message.size(), 15u);
  EXPECT_EQ(le32At(message, 0), 7u);
  EXPECT_EQ(le32At(message, 4), 3u);
  EXPECT_EQ(le32At(message, 8), 3u);
  auto parsed = ParseHelperRequest(message);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->sequence, 7u);
  EXPECT_EQ(parsed->command, 3u);
  EXPECT_EQ(std::vector<uint8_t>(parsed->data.begin(), parsed->data.end()), data);

  EXPECT_FALSE(ParseHelperRequest(std::span(message).first(11)));  // no whole header
  message.push_back(0);
  EXPECT_FALSE(ParseHelperRequest(message));  // more than the size says
  message.resize(14);
  EXPECT_FALSE(ParseHelperRequest(message));  // less
}

TEST(HelperMessages, ResponseIsCheckedForSizeSequenceAndStatus) {
  auto good = BuildHelperResponse(9, 1, 0x1234, std::vector<uint8_t>{0xAA});
  ASSERT_EQ(good.size(), 17u);
  THelperResponse response = CheckHelperResponse(good, 9);
  EXPECT_EQ(response.status, 1u);
  EXPECT_EQ(response.errorCode, 0x1234u);
  EXPECT_EQ(response.data, std::vector<uint8_t>{0xAA});

  struct Bad {
    const char* what;
    std::vector<uint8_t> received;
    const char* text;
  } bad[] = {
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 15), "Helper: Response message has wrong size"},
      {"empty", {}, "Helper: Response message has wrong size"},
      {"size claims more than came",
       [] {
         auto r = BuildHelperResponse(9, 1, 0);
         r[12] = 4;
         return r;
       }(),
       "Helper: Response message has wrong size"},
      {"size claims beyond the buffer",
       [] {
         auto r = BuildHelperResponse(9, 1, 0, std::vector<uint8_t>(4));
         r[12] = 0xFF;
         return r;
       }(),
       "Helper: Response message has wrong size"},
      {"more data than a response carries",
       [] {
         auto r = BuildHelperResponse(9, 1, 0, std::vector<uint8_t>(4));
         r[12] = 5;
         r.push_back(0);
         return r;
       }(),
       "Helper: Response message has wrong size"},
      {"other sequence", BuildHelperResponse(8, 1, 0), "Helper: Wrong sequence number"},
      {"status 0", BuildHelperResponse(9, 0, 0), "Helper: Command did not execute"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(RaisedText([&] { CheckHelperResponse(b.received, 9); }), b.text);
  }
}

TEST(HelperMessages, ResponseDataIsCutToFourBytes) {
  auto r = BuildHelperResponse(1, 1, 0, std::vector<uint8_t>(10, 7));
  EXPECT_EQ(r.size(), kHelperResponseBufferSize);
  EXPECT_EQ(le32At(r, 12), 4u);
}

TEST(HelperCommandData, RegisterServerLayoutAndBack) {
  auto data = BuildRegisterServerData({false, true, "C:\\x64\\s.dll", "C:\\x64"});
  ASSERT_EQ(data.size(), 8200u);
  EXPECT_EQ(le32At(data, 0), 0u);
  EXPECT_EQ(le32At(data, 4), 0xFFFFFFFFu);
  EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + 8), "C:\\x64\\s.dll");
  EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + 4104), "C:\\x64");
  auto parsed = ParseRegisterServerData(data);
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->unregister);
  EXPECT_TRUE(parsed->quiet);
  EXPECT_EQ(parsed->fileName, "C:\\x64\\s.dll");
  EXPECT_EQ(parsed->folder, "C:\\x64");

  std::memset(data.data() + 8, 'x', 4096);
  EXPECT_FALSE(ParseRegisterServerData(data));
  EXPECT_FALSE(ParseRegisterServerData(std::span(data).first(8199)));
  EXPECT_THROW(BuildRegisterServerData({false, false, std::string(4096, 'a'), "C:\\"}), EFileError);
}

TEST(HelperCommandData, TypeLibraryNameTravelsAsUtf16) {
  auto data = BuildRegisterTypeLibraryData({true, u"C:\\t\u00e9st.tlb"});
  ASSERT_EQ(data.size(), 8196u);
  EXPECT_EQ(le32At(data, 0), 0xFFFFFFFFu);
  EXPECT_EQ(data[4], 'C');
  EXPECT_EQ(data[5], 0);
  EXPECT_EQ(data[4 + 2 * 4], 0xE9);  // é, low byte first
  auto parsed = ParseRegisterTypeLibraryData(data);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->unregister);
  EXPECT_EQ(parsed->fileName, u"C:\\t\u00e9st.tlb");

  for (size_t i = 4; i < data.size(); ++i) data[i] = 'x';
  EXPECT_FALSE(ParseRegisterTypeLibraryData(data));
  EXPECT_NO_THROW(BuildRegisterTypeLibraryData({false, std::u16string(4095, u'a')}));
  EXPECT_THROW(BuildRegisterTypeLibraryData({false, std::u16string(4096, u'a')}), EFileError);
}

TEST(HelperCommandData, GrantPermissionLayoutEntriesAndCount) {
  LoadMarkedMessages();
  TPermissionEntry users;  // BUILTIN\Users: S-1-5-32-545
  users.authority = {0, 0, 0, 0, 0, 5};
  users.subAuthorityCount = 2;
  users.subAuthorities = {32, 545};
  users.accessMask = 0x1200A9;
  auto bytes = EncodePermissionEntry(users);
  const uint8_t expected[20] = {0, 0, 0, 0, 0, 5, 2, 0, 32, 0, 0, 0, 0x21, 2, 0, 0, 0xA9, 0, 0x12, 0};
  EXPECT_EQ(std::memcmp(bytes.data(), expected, 20), 0);

  THelperPermissionRequest request{4, 2, "MACHINE\\Software\\Zelk", {users, users}};
  request.entries[1].accessMask = 0xF003F;
  auto data = BuildGrantPermissionData(request);
  ASSERT_EQ(data.size(), 4748u);
  EXPECT_EQ(le32At(data, 0), 4u);
  EXPECT_EQ(le32At(data, 4), 2u);
  EXPECT_EQ(le32At(data, 8), 2u);
  EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + 12), "MACHINE\\Software\\Zelk");
  EXPECT_EQ(le32At(data, 4108 + 20 + 16), 0xF003Fu);
  auto parsed = ParseGrantPermissionData(data);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->objectName, "MACHINE\\Software\\Zelk");
  ASSERT_EQ(parsed->entries.size(), 2u);
  EXPECT_EQ(parsed->entries[0].subAuthorities[1], 545u);
  EXPECT_EQ(parsed->entries[1].accessMask, 0xF003Fu);

  request.entries.clear();
  EXPECT_EQ(RaisedText([&] { BuildGrantPermissionData(request); }),
            "ErrorInternal HelperGrantPermission: Invalid entry count|%2|%3");
  request.entries.assign(33, users);
  EXPECT_EQ(RaisedText([&] { BuildGrantPermissionData(request); }),
            "ErrorInternal HelperGrantPermission: Invalid entry count|%2|%3");
  request.entries.assign(32, users);
  EXPECT_NO_THROW(BuildGrantPermissionData(request));

  data[4] = 33;
  EXPECT_FALSE(ParseGrantPermissionData(data));
}

TEST(HelperResults, ServerStatusesRaiseTheirFunctions) {
  LoadMarkedMessages();
  struct Case {
    uint32_t status, code;
    bool unregister;
    std::string expected;
  } cases[] = {
      {1, 193, false, "ErrorFunctionFailed LoadLibrary|193|" + SystemErrorText(193)},
      {2, 127, false, "ErrorFunctionFailed GetProcAddress|127|" + SystemErrorText(127)},
      {3, 0x8000FFFF, false, "ErrorFunctionFailed DllRegisterServer|0x8000ffff|" + SystemErrorText(0x8000FFFF)},
      {3, 0x8000FFFF, true, "ErrorFunctionFailed DllUnregisterServer|0x8000ffff|" + SystemErrorText(0x8000FFFF)},
      {4, 0x80010106, false, "ErrorFunctionFailed OleInitialize|0x80010106|" + SystemErrorText(0x80010106)},
      {5, 0, false, "HelperRegisterServer: StatusCode invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(RaisedText([&] { CheckHelperServerResult(c.status, c.code, c.unregister); }), c.expected);
  }
  EXPECT_NO_THROW(CheckHelperServerResult(3, 0, false));
  EXPECT_NO_THROW(CheckHelperServerResult(3, 1, true));
}

TEST(HelperResults, TypeLibraryStatusMustMatchTheDirection) {
  LoadMarkedMessages();
  struct Case {
    uint32_t status, code;
    bool unregister;
    std::string expected;  // empty: no failure
  } cases[] = {
      {1, 0x80029C4A, false, "ErrorFunctionFailed LoadTypeLib|0x80029c4a|" + SystemErrorText(0x80029C4A)},
      {2, 0, false, ""},
      {2, 0x80070005, false, "ErrorFunctionFailed RegisterTypeLib|0x80070005|" + SystemErrorText(0x80070005)},
      {2, 0, true, "ErrorFunctionFailed RegisterTypeLib|0x00000000|" + SystemErrorText(0)},
      {3, 0x80004005, true, "ErrorFunctionFailed ITypeLib::GetLibAttr|0x80004005|" + SystemErrorText(0x80004005)},
      {4, 0, true, ""},
      {4, 0x8002801C, true, "ErrorFunctionFailed UnRegisterTypeLib|0x8002801c|" + SystemErrorText(0x8002801C)},
      {4, 0, false, "ErrorFunctionFailed UnRegisterTypeLib|0x00000000|" + SystemErrorText(0)},
      {9, 0, false, "HelperRegisterTypeLibrary: StatusCode invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.unregister ? " unregister" : " register"));
    if (c.expected.empty()) {
      EXPECT_NO_THROW(CheckHelperTypeLibResult(c.status, c.code, c.unregister));
    } else {
      EXPECT_EQ(RaisedText([&] { CheckHelperTypeLibResult(c.status, c.code, c.unregister); }), c.expected);
    }
  }
}

TEST(HelperStart, PipeNameAndCommandLine) {
  EXPECT_EQ(HelperPipeName(0x1A2B, 0, 0xDEADBEEF, 1, 0x80000000),
            "\\\\.\\pipe\\ZelkSetup64BitHelper-00001a2b-00000000-deadbeef-0000000180000000");
  EXPECT_EQ(HelperCommandLine(0x7C), "helper 104 0x7c");
  uint32_t protocol = 0;
  uint64_t handle = 0;
  EXPECT_TRUE(ParseHelperCommandTail("104 0x7c", protocol, handle));
  EXPECT_EQ(protocol, 104u);
  EXPECT_EQ(handle, 0x7Cu);
  for (const char* bad : {"", "104", "104 7c", "104 0x", "x 0x7c", "104 0x7c 1", "104 0xZZ"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseHelperCommandTail(bad, protocol, handle));
  }
}

}  // namespace
