// Registration of the system functions: each declaration with a body that
// reads its arguments, calls the routine of system_functions_text.h and turns
// a SystemFunctionError into a script exception with the same message.
#include "setup/script/language/system_functions.h"

#include <vector>

#include "setup/script/language/host_library.h"
#include "setup/script/language/system_functions_text.h"

namespace {

// A string argument read in place: Copy(S, I, 5) of a long S must cost five
// characters, not a copy of S. Valid until the call returns.
std::string_view text(const HostCall& call, int i) {
  // An argument that holds no string object reads as an empty view, so the callers need no
  // separate case for it.
  const Value& v = call.Arg(i).Raw();
  if (v.ref != nullptr && v.ref->kind == HeapKind::String) return static_cast<const StringObject*>(v.ref)->text;
  return {};
}

// A var parameter's text when no one else shares it, to change in place;
// null when it is shared (copy on write) or empty.
std::string* ownText(const HostCall& call, int i) {
  // Null doesn't mean failure: the caller must then work on a copy and store it with SetString, as
  // Delete and Insert do below.
  Value& v = call.Arg(i).Raw();
  // A count of one means this variable is the only holder. With two or more, a change in place
  // would also show in the other variables that share the object.
  if (v.ref != nullptr && v.ref->kind == HeapKind::String && v.ref->refs == 1) {
    return &static_cast<StringObject*>(v.ref)->text;
  }
  return nullptr;
}

// Runs a body so that a bad argument becomes the script's exception.
HostRoutineBody guarded(void (*body)(HostCall&)) {
  // The body is a plain function pointer, so the lambdas passed in can't capture anything. Only
  // SystemFunctionError is turned into a script exception here; any other exception passes through
  // unchanged.
  return [body](HostCall& call) {
    try {
      body(call);
    } catch (const SystemFunctionError& e) {
      call.Raise(e.what());
    }
  };
}

// The kind is kept beside the number because Format treats them differently: %u and %x cut an
// Integer to 32 bits but show an Int64 in full. Booleans, objects and nil are accepted here, yet
// no specifier takes them, so using one raises the format error.
FormatArgument formatArgument(const HostValue& item) {
  switch (item.ItemKind()) {
    case ConstItemKind::Integer: return FormatArgument::Int(item.AsInteger());
    case ConstItemKind::Int64: return FormatArgument::Int(item.AsInt64(), FormatArgument::Kind::Int64);
    case ConstItemKind::Cardinal: return FormatArgument::Int(item.AsCardinal(), FormatArgument::Kind::Cardinal);
    case ConstItemKind::Boolean: return FormatArgument::Int(item.AsBoolean(), FormatArgument::Kind::Boolean);
    case ConstItemKind::Char: {
      // Where char is signed, a direct conversion would make codes above 127 negative. Byte 0xE9
      // becomes 233 here rather than -23, and %s turns it back into the same byte.
      FormatArgument a = FormatArgument::Int(static_cast<unsigned char>(item.AsChar()), FormatArgument::Kind::Char);
      return a;
    }
    case ConstItemKind::String: return FormatArgument::Str(item.AsString());
    case ConstItemKind::Extended: return FormatArgument::Float(item.AsExtended());
    case ConstItemKind::Object:
    case ConstItemKind::Nil: break;
  }
  return {};
}

// Argument 0 is the format, read in place; argument 1 is the open array, whose items are converted
// up front, even those that the format never uses.
void format(HostCall& call) {
  const HostValue items = call.Arg(1);
  std::vector<FormatArgument> args;
  const int64_t count = items.Length();
  args.reserve(size_t(count));
  for (int64_t i = 0; i < count; ++i) args.push_back(formatArgument(items.Element(i)));
  call.SetResultString(ScriptFormat(text(call, 0), args));
}

}  // namespace

// Each body reads its arguments by position, counted from 0 across the declaration: in Copy, S is
// 0, Index is 1 and Count is 2. A change to a declaration's parameters must be matched in its
// body.
void AddSystemFunctions(HostLibrary& library) {
  library.AddFunction("function Copy(const S: String; Index, Count: Integer): String;", guarded([](HostCall& c) {
    c.SetResultString(ScriptCopy(text(c, 0), c.Integer(1), c.Integer(2)));
  }));
  library.AddFunction("function Pos(const SubStr, S: String): Integer;", guarded([](HostCall& c) {
    c.SetResultInteger(ScriptPos(text(c, 0), text(c, 1)));
  }));
  library.AddProcedure("procedure Delete(var S: String; Index, Count: Integer);", guarded([](HostCall& c) {
    // With a sole owner the characters are erased in the variable itself, which saves copying a
    // long string for a small deletion.
    if (std::string* own = ownText(c, 0)) {
      ScriptDelete(*own, c.Integer(1), c.Integer(2));
      return;
    }
    // The text is shared or absent, so the change is made on a copy and stored back; other holders
    // keep the old characters.
    std::string s = c.String(0);
    ScriptDelete(s, c.Integer(1), c.Integer(2));
    c.Arg(0).SetString(s);
  }));
  library.AddProcedure("procedure Insert(const Source: String; var S: String; Index: Integer);",
                       guarded([](HostCall& c) {
                         // Insert(S, S, I) reads the text it changes: copy it first.
                         const std::string source(text(c, 0));
                         // The in-place test is on argument 1, the variable that is changed, not
                         // on the text inserted into it.
                         if (std::string* own = ownText(c, 1)) {
                           ScriptInsert(source, *own, c.Integer(2));
                           return;
                         }
                         std::string s = c.String(1);
                         ScriptInsert(source, s, c.Integer(2));
                         c.Arg(1).SetString(s);
                       }));
  library.AddFunction("function IntToStr(I: Int64): String;", guarded([](HostCall& c) {
    c.SetResultString(ScriptIntToStr(c.Int64(0)));
  }));
  // The same body as IntToStr, whose parameter is already an Int64, so both names give the same
  // text.
  library.AddFunction("function Int64ToStr(I: Int64): String;", guarded([](HostCall& c) {
    c.SetResultString(ScriptIntToStr(c.Int64(0)));
  }));
  library.AddFunction("function StrToInt(const S: String): Integer;", guarded([](HostCall& c) {
    c.SetResultInteger(ScriptStrToInt(text(c, 0)));
  }));
  library.AddFunction("function StrToIntDef(const S: String; Def: Integer): Integer;", guarded([](HostCall& c) {
    // Left unset on purpose: it is read only when the conversion succeeds. A number outside 32
    // bits counts as a failure too, so StrToIntDef('2147483648', 7) gives 7.
    int32_t value;
    c.SetResultInteger(ScriptTryStrToInt(text(c, 0), value) ? value : c.Integer(1));
  }));
  library.AddFunction("function StrToInt64(const S: String): Int64;", guarded([](HostCall& c) {
    c.SetResultInteger(ScriptStrToInt64(text(c, 0)));
  }));
  library.AddFunction("function FloatToStr(E: Extended): String;", guarded([](HostCall& c) {
    c.SetResultString(ScriptFloatToStr(c.Extended(0)));
  }));
  library.AddFunction("function UpperCase(const S: String): String;", guarded([](HostCall& c) {
    c.SetResultString(ScriptUpperCase(text(c, 0)));
  }));
  library.AddFunction("function LowerCase(const S: String): String;", guarded([](HostCall& c) {
    c.SetResultString(ScriptLowerCase(text(c, 0)));
  }));
  library.AddFunction("function AnsiUpperCase(const S: String): String;", guarded([](HostCall& c) {
    c.SetResultString(ScriptAnsiUpperCase(text(c, 0)));
  }));
  library.AddFunction("function AnsiLowerCase(const S: String): String;", guarded([](HostCall& c) {
    c.SetResultString(ScriptAnsiLowerCase(text(c, 0)));
  }));
  // A count of zero or less gives an empty string, and one above kMaxSystemStringLength reaches
  // the script as "Out of memory" through guarded.
  library.AddFunction("function StringOfChar(C: Char; Count: Integer): String;", guarded([](HostCall& c) {
    c.SetResultString(ScriptStringOfChar(c.Char(0), c.Integer(1)));
  }));
  // Halves go to the even neighbour under the usual rounding mode, so 2.5 gives 2 and 3.5 gives 4,
  // while Trunc below drops the fraction.
  library.AddFunction("function Round(E: Extended): Int64;", guarded([](HostCall& c) {
    c.SetResultInteger(ScriptRound(c.Extended(0)));
  }));
  library.AddFunction("function Trunc(E: Extended): Int64;", guarded([](HostCall& c) {
    c.SetResultInteger(ScriptTrunc(c.Extended(0)));
  }));
  library.AddFunction("function Format(const Fmt: String; const Args: array of const): String;", guarded(format));
}
