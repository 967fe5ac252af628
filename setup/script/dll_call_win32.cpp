// External routines on 32-bit Windows: the DLL loaded with the script or on
// the first call, the function found by its exported name, and the call made
// with the arguments laid out as stack words (stdcall, cdecl, pascal).
#include "setup/script/dll_call.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/system_text.h"

namespace {

#if defined(_WIN64)
#error "DLL calls of scripts are written for 32-bit Windows"
#endif
using Word = uint32_t;
constexpr size_t kMaxWords = 32;

// One library, loaded once, freed with the binder.
struct TLibrary {
  std::string path;
  HMODULE module = nullptr;
  ~TLibrary() {
    if (module) FreeLibrary(module);
  }
};

// Paths and system texts are ANSI; exception texts are UTF-8.
std::string LoadFailure(const std::string& what, DWORD code) {
  std::string text = SystemErrorText(code);
  return Utf16ToUtf8(AnsiToUtf16(what + (text.empty() ? "" : ": " + text)));
}

HMODULE LoadDll(TLibrary& library) {
  if (library.module) return library.module;
  UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
  std::u16string path = AnsiToUtf16(library.path);
  // A DLL extracted next to its own dependencies finds them in its folder.
  DWORD flags = library.path.find('\\') != std::string::npos ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
  library.module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(path.c_str()), nullptr, flags);
  DWORD code = GetLastError();
  SetErrorMode(oldMode);
  if (!library.module) throw ESetupError(LoadFailure("Cannot import dll:" + library.path, code));
  return library.module;
}

// The words of one call and the buffers its pointers point into.
struct TFrame {
  std::vector<std::vector<Word>> params;  // per parameter, in declaration order
  std::vector<std::unique_ptr<std::string>> strings;
  std::vector<std::unique_ptr<uint64_t>> cells;  // var targets
};

// What a function leaves in EDX:EAX and, for floating-point results, ST(0).
struct TRawResult {
  uint32_t eax = 0, edx = 0;
  long double st0 = 0;
};

// Pushes the words last first, calls, and restores the stack pointer itself,
// so that one path serves callee-pops (stdcall, pascal) and caller-pops
// (cdecl) functions alike. EBX, ESI and EDI survive any of them.
TRawResult CallRaw(FARPROC function, const std::vector<Word>& words, bool floatResult) {
  TRawResult result;
  uint32_t eax = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function));
  uint32_t edx = 0;
  uint32_t count = static_cast<uint32_t>(words.size());
  const Word* data = words.data();
  long double* st0 = floatResult ? &result.st0 : nullptr;
  asm volatile(
      "movl %%esp, %%edi\n\t"
      "jecxz 2f\n\t"
      "1:\n\t"
      "pushl -4(%%esi,%%ecx,4)\n\t"
      "loop 1b\n\t"
      "2:\n\t"
      "call *%%eax\n\t"
      "movl %%edi, %%esp\n\t"
      "testl %%ebx, %%ebx\n\t"
      "jz 3f\n\t"
      "fstpt (%%ebx)\n\t"
      "3:\n\t"
      : "+a"(eax), "=d"(edx), "+c"(count), "+S"(data)
      : "b"(st0)
      : "edi", "memory", "cc");
  result.eax = eax;
  result.edx = edx;
  return result;
}

bool IsFloat(ExternalType type) {
  return type == ExternalType::Extended || type == ExternalType::Double || type == ExternalType::Single;
}

std::string Unsupported(const ExternalImport& import) {
  switch (import.convention) {
    case CallingConvention::Register:
      return "calling convention register is not supported for DLL functions; use stdcall or cdecl";
    default:
      break;
  }
  for (const ExternalImport::Param& p : import.params) {
    if (p.type == ExternalType::Other) return "a parameter type is not supported for DLL functions";
    if (p.byReference && (p.type == ExternalType::String || p.type == ExternalType::PChar || IsFloat(p.type)))
      return "var parameters of this type are not supported for DLL functions";
  }
  if (import.result == ExternalType::Other) return "the result type is not supported for DLL functions";
  return "";
}

template <typename T>
std::vector<Word> WordsOf(const T& value) {
  std::vector<Word> words((sizeof(T) + sizeof(Word) - 1) / sizeof(Word), 0);
  std::memcpy(words.data(), &value, sizeof(T));
  return words;
}

std::vector<Word> PointerWords(const void* p) {
  std::vector<Word> words((sizeof(void*) + sizeof(Word) - 1) / sizeof(Word), 0);
  std::memcpy(words.data(), &p, sizeof p);
  return words;
}

void BuildFrame(const ExternalImport& import, HostCall& call, TFrame& frame) {
  for (size_t i = 0; i < import.params.size(); ++i) {
    const ExternalImport::Param& p = import.params[i];
    HostValue arg = call.Arg(static_cast<int>(i));
    if (p.byReference) {
      auto cell = std::make_unique<uint64_t>(0);
      uint64_t v = static_cast<uint64_t>(arg.AsInt64());
      if (p.type == ExternalType::Boolean) v = arg.AsBoolean() ? 1 : 0;
      std::memcpy(cell.get(), &v, sizeof v);
      frame.params.push_back(PointerWords(cell.get()));
      frame.cells.push_back(std::move(cell));
      continue;
    }
    switch (p.type) {
      case ExternalType::Int64: frame.params.push_back(WordsOf(arg.AsInt64())); break;
      case ExternalType::Double: frame.params.push_back(WordsOf(arg.AsExtended())); break;
      case ExternalType::Single: frame.params.push_back(WordsOf(static_cast<float>(arg.AsExtended()))); break;
      case ExternalType::Extended: {
        // The x87 80-bit value in three words, as Delphi and GCC pass it.
        long double value = arg.AsExtended();
        uint32_t bytes[3] = {};
        std::memcpy(bytes, &value, sizeof value < 10 ? sizeof value : 10);
        frame.params.push_back({bytes[0], bytes[1], bytes[2]});
        break;
      }
      case ExternalType::String:
      case ExternalType::PChar: {
        frame.strings.push_back(std::make_unique<std::string>(arg.AsString()));
        frame.params.push_back(PointerWords(frame.strings.back()->c_str()));
        break;
      }
      case ExternalType::Boolean: frame.params.push_back({static_cast<Word>(arg.AsBoolean() ? 1 : 0)}); break;
      case ExternalType::Char: frame.params.push_back({static_cast<Word>(static_cast<uint8_t>(arg.AsChar()))}); break;
      case ExternalType::Byte: frame.params.push_back({static_cast<Word>(arg.AsInt64() & 0xFF)}); break;
      case ExternalType::Word: frame.params.push_back({static_cast<Word>(arg.AsInt64() & 0xFFFF)}); break;
      case ExternalType::Cardinal: frame.params.push_back({static_cast<Word>(arg.AsCardinal())}); break;
      default: frame.params.push_back({static_cast<Word>(static_cast<int64_t>(arg.AsInteger()))}); break;
    }
  }
}

void WriteBack(const ExternalImport& import, HostCall& call, const TFrame& frame) {
  size_t cell = 0;
  for (size_t i = 0; i < import.params.size(); ++i) {
    const ExternalImport::Param& p = import.params[i];
    if (!p.byReference) continue;
    uint64_t v = *frame.cells[cell++];
    HostValue arg = call.Arg(static_cast<int>(i));
    switch (p.type) {
      case ExternalType::Int64: arg.SetInt64(static_cast<int64_t>(v)); break;
      case ExternalType::Boolean: arg.SetBoolean((v & 0xFF) != 0); break;
      case ExternalType::Char: arg.SetChar(static_cast<char>(v & 0xFF)); break;
      case ExternalType::Byte: arg.SetInteger(static_cast<int64_t>(v & 0xFF)); break;
      case ExternalType::Word: arg.SetInteger(static_cast<int64_t>(v & 0xFFFF)); break;
      case ExternalType::Cardinal: arg.SetCardinal(static_cast<uint32_t>(v)); break;
      default: arg.SetInteger(static_cast<int32_t>(static_cast<uint32_t>(v))); break;
    }
  }
}

void CallFunction(const ExternalImport& import, FARPROC function, HostCall& call) {
  TFrame frame;
  BuildFrame(import, call, frame);
  // Pascal pushes the first parameter first, so it lies highest.
  bool leftToRight = import.convention == CallingConvention::Pascal;
  std::vector<Word> words;
  for (size_t i = 0; i < frame.params.size(); ++i) {
    const std::vector<Word>& w = frame.params[leftToRight ? frame.params.size() - 1 - i : i];
    words.insert(words.end(), w.begin(), w.end());
  }
  if (words.size() > kMaxWords) call.Raise("Too many parameters for DLL function " + import.functionName);
  TRawResult r = CallRaw(function, words, IsFloat(import.result));
  switch (import.result) {
    case ExternalType::None: break;
    case ExternalType::Int64:
      call.SetResultInteger(static_cast<int64_t>((static_cast<uint64_t>(r.edx) << 32) | r.eax));
      break;
    case ExternalType::Double:
    case ExternalType::Single:
    case ExternalType::Extended: call.SetResultExtended(static_cast<double>(r.st0)); break;
    case ExternalType::String:
    case ExternalType::PChar: {
      const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(r.eax));
      call.SetResultString(text ? text : "");
      break;
    }
    case ExternalType::Boolean: call.SetResultBoolean((r.eax & 0xFF) != 0); break;
    case ExternalType::Char: call.SetResultChar(static_cast<char>(r.eax & 0xFF)); break;
    case ExternalType::Byte: call.SetResultInteger(r.eax & 0xFF); break;
    case ExternalType::Word: call.SetResultInteger(r.eax & 0xFFFF); break;
    case ExternalType::Cardinal: call.SetResultInteger(r.eax); break;
    default: call.SetResultInteger(static_cast<int32_t>(r.eax)); break;
  }
  WriteBack(import, call, frame);
}

class TWin32DllBinder : public TDllBinder {
 public:
  HostRoutineBody Bind(const ExternalImport& import) override {
    if (import.dllName.empty()) return {};
    std::string unsupported = Unsupported(import);
    if (!unsupported.empty()) {
      std::string text = import.routineName + ": " + unsupported;
      return [text](HostCall& call) { call.Raise(text); };
    }
    std::shared_ptr<TLibrary> library = Library(import.dllName);
    struct Target {
      ExternalImport import;
      std::shared_ptr<TLibrary> library;
      FARPROC function = nullptr;
    };
    auto target = std::make_shared<Target>(Target{import, library, nullptr});
    auto resolve = [](Target& t) {
      if (t.function) return;
      HMODULE module = LoadDll(*t.library);
      t.function = GetProcAddress(module, t.import.functionName.c_str());
      if (!t.function)
        throw ESetupError(LoadFailure("Cannot import " + t.import.functionName + " from " + t.library->path,
                                      GetLastError()));
    };
    if (!import.loadLazily) resolve(*target);
    return [target, resolve](HostCall& call) {
      resolve(*target);
      CallFunction(target->import, target->function, call);
    };
  }

 private:
  std::shared_ptr<TLibrary> Library(const std::string& path) {
    for (const auto& library : libraries_) {
      if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, library->path.c_str(), -1, path.c_str(), -1) ==
          CSTR_EQUAL)
        return library;
    }
    auto library = std::make_shared<TLibrary>();
    library->path = path;
    libraries_.push_back(library);
    return library;
  }

  std::vector<std::shared_ptr<TLibrary>> libraries_;
};

}  // namespace

std::unique_ptr<TDllBinder> CreateDllBinder() { return std::make_unique<TWin32DllBinder>(); }
