// The one routine through which the engine shows a message box: it logs the
// box and the answer, and in a silent run with suppressed boxes returns the
// caller's default answer without showing anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Windows message-box type bits and answers, as the callers pass them.
namespace MsgBox {
inline constexpr uint32_t kOk = 0x0, kOkCancel = 0x1, kAbortRetryIgnore = 0x2, kYesNoCancel = 0x3, kYesNo = 0x4,
                          kRetryCancel = 0x5, kCancelTryContinue = 0x6;
inline constexpr uint32_t kIconError = 0x10, kIconQuestion = 0x20, kIconWarning = 0x30, kIconInformation = 0x40;
inline constexpr uint32_t kDefButton2 = 0x100, kSetForeground = 0x10000;
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7,
                     kIdTryAgain = 10, kIdContinue = 11;
}  // namespace MsgBox

// "OK", "Yes", ... or the number in decimal.
std::string MessageBoxButtonName(int answer);
// The button set by the low 4 bits of the type: "OK", "Yes/No", ... or decimal.
std::string MessageBoxKindName(uint32_t type);

// Log texts (the box text follows the header on the next line).
std::string SuppressedMessageBoxLogText(int defaultAnswer, uint32_t type, std::string_view ansiText);
std::string ShownMessageBoxLogText(uint32_t type, std::string_view ansiText);
std::string UserChoseLogText(int answer);
inline constexpr char kMessageBoxFailedLogText[] = "AppMessageBox failed.";

// Process-wide: whether suppressible boxes are suppressed (a silent run with
// "/SuppressMsgBoxes").
void SetMessageBoxesSuppressed(bool suppressed);
bool MessageBoxesSuppressed();

// Shows a box and returns the answer, 0 when it could not be shown. The
// platform's shower is the default; tests hand in their own.
using MessageBoxShower = int (*)(const std::u16string& text, const std::u16string& caption, uint32_t type);
void SetMessageBoxShower(MessageBoxShower shower);  // nullptr: the platform's
int PlatformShowMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t type);

int LoggedMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t type, int defaultAnswer,
                     bool suppressible);
