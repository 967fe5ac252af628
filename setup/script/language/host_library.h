// The one table through which host routines, classes, constants and types
// reach scripts: the compiler type-checks calls against the declarations, the
// VM dispatches to the bodies. Everything is declared by its Pascal text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "setup/script/language/values.h"

class HostCall;
class HostClass;
class ScriptVm;

using HostRoutineBody = std::function<void(HostCall&)>;

// A bad declaration text given to the library; names the text at fault.
class HostLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A script routine held by the host (an event property, an `@Routine`
// argument). Empty is nil.
struct ScriptRoutine {
  int32_t procedure = -1;
  explicit operator bool() const { return procedure >= 0; }
  bool operator==(const ScriptRoutine&) const = default;
};

// An instance of a host class as scripts see it. The host derives its own
// objects from this; the VM counts references to it like to any value.
class ScriptObject : public HeapObject {
 public:
  explicit ScriptObject(const HostClass& cls) : HeapObject(HeapKind::Object), class_(&cls) {}
  const HostClass& Class() const { return *class_; }

 private:
  const HostClass* class_;
};

// One argument, var target, array element, record field or result, valid for
// the duration of the host call (and, for elements, until that array is
// resized). Reading a value of another kind gives that kind's zero; every
// index is checked and a bad one raises a script exception.
class HostValue {
 public:
  HostValue(Value* slot, ScriptVm* vm, int constKind = -1) : slot_(slot), vm_(vm), constKind_(constKind) {}

  int32_t AsInteger() const { return static_cast<int32_t>(slot_->Int()); }
  uint32_t AsCardinal() const { return static_cast<uint32_t>(slot_->Int()); }
  int64_t AsInt64() const { return slot_->Int(); }
  bool AsBoolean() const { return slot_->bits != 0; }
  char AsChar() const { return static_cast<char>(slot_->bits); }
  double AsExtended() const;  // integers of an `array of const` are converted
  std::string AsString() const;
  ScriptObject* AsObject() const;
  ScriptRoutine AsRoutine() const;

  void SetInteger(int64_t v) { slot_->SetInt(v); }
  void SetCardinal(uint32_t v) { slot_->SetInt(v); }
  void SetInt64(int64_t v) { slot_->SetInt(v); }
  void SetBoolean(bool v) { slot_->SetInt(v ? 1 : 0); }
  void SetChar(char c) { slot_->SetInt(static_cast<unsigned char>(c)); }
  void SetExtended(double d) { slot_->SetReal(d); }
  void SetString(std::string_view s);
  void SetObject(ScriptObject* o);
  void SetRoutine(ScriptRoutine r);

  // Dynamic and static arrays, `array of const`.
  int64_t Length() const;
  void SetLength(int64_t n);  // dynamic arrays only; new items are zero/empty
  HostValue Element(int64_t index) const;  // 0-based position
  // Records: fields in declaration order.
  HostValue Field(int index) const;
  // The item kind of an `array of const` element.
  ConstItemKind ItemKind() const;

  Value& Raw() const { return *slot_; }

 private:
  Value* slot_;
  ScriptVm* vm_;
  int constKind_;
};

// The arguments and result of one call of a host routine, method, property
// accessor or constructor. Var parameters are written through Arg(i).Set*.
// For methods and properties Self() is the object (never nil: the VM raises
// before calling); index parameters of an indexed property come first, a
// setter's new value last. Which arguments are var parameters comes from the
// declaration (`varParams`, missing entries are value parameters), never from
// what a register happens to hold: a scalar's register may still carry the
// reference its last var argument left there.
class HostCall {
 public:
  HostCall(ScriptVm& vm, Value* args, int count, Value* result, ScriptObject* self,
           const std::vector<bool>* varParams = nullptr)
      : vm_(vm), args_(args), count_(count), result_(result), self_(self), varParams_(varParams) {}

  int ArgCount() const { return count_; }
  HostValue Arg(int i) const;  // derefs var parameters
  HostValue Result() const;

  int32_t Integer(int i) const { return Arg(i).AsInteger(); }
  uint32_t Cardinal(int i) const { return Arg(i).AsCardinal(); }
  int64_t Int64(int i) const { return Arg(i).AsInt64(); }
  bool Boolean(int i) const { return Arg(i).AsBoolean(); }
  char Char(int i) const { return Arg(i).AsChar(); }
  std::string String(int i) const { return Arg(i).AsString(); }
  double Extended(int i) const { return Arg(i).AsExtended(); }
  ScriptObject* Object(int i) const { return Arg(i).AsObject(); }

  void SetResultInteger(int64_t v) { Result().SetInteger(v); }
  void SetResultBoolean(bool v) { Result().SetBoolean(v); }
  void SetResultChar(char c) { Result().SetChar(c); }
  void SetResultString(std::string_view s) { Result().SetString(s); }
  void SetResultExtended(double d) { Result().SetExtended(d); }
  void SetResultObject(ScriptObject* o) { Result().SetObject(o); }

  ScriptObject* Self() const { return self_; }
  ScriptVm& Vm() const { return vm_; }

  // Raises an ordinary script exception (class Exception) with this message.
  // Any other C++ exception thrown by a body also becomes a script exception
  // with its what() as message, and keeps the original for the host.
  [[noreturn]] void Raise(const std::string& message) const;
  // The message of the exception the script is handling, or
  // "(There is no current exception)".
  std::string CurrentExceptionMessage() const;

 private:
  ScriptVm& vm_;
  Value* args_;
  int count_;
  Value* result_;
  ScriptObject* self_;
  const std::vector<bool>* varParams_;
};

class HostClass {
 public:
  HostClass(std::string name, const HostClass* parent) : name_(std::move(name)), parent_(parent) {}

  const std::string& Name() const { return name_; }
  const HostClass* Parent() const { return parent_; }
  bool InheritsFrom(const HostClass& other) const;

  // "constructor Create(AOwner: TComponent);" - the body sets the result object.
  HostClass& AddConstructor(std::string_view declaration, HostRoutineBody body);
  // "procedure Add(const S: String);", "function PageCount: Integer;"
  HostClass& AddMethod(std::string_view declaration, HostRoutineBody body);
  // "property Caption: String;", "property Values[Index: Integer]: String;",
  // "property OnClick: TNotifyEvent;". An empty getter or setter makes the
  // property write-only or read-only.
  HostClass& AddProperty(std::string_view declaration, HostRoutineBody getter, HostRoutineBody setter);

  struct Member {
    enum Kind { Constructor, Method, Property } kind;
    std::string declaration;
    std::string name;  // as written
    HostRoutineBody body;    // constructor, method, property getter
    HostRoutineBody setter;  // property setter
    std::vector<bool> varParams;  // per parameter of a method or constructor
  };
  const std::vector<Member>& Members() const { return members_; }
  // Searches this class, then its parents.
  const Member* FindMember(std::string_view name) const;

 private:
  std::string name_;
  const HostClass* parent_;
  std::vector<Member> members_;
};

// Calling conventions of `external` imports.
enum class CallingConvention : uint8_t { Register, Stdcall, Cdecl, Pascal };

// The kinds of a parameter or result of an external import.
enum class ExternalType : uint8_t {
  None, Integer, Cardinal, Int64, Byte, Word, Boolean, Char, String, PChar, Extended, Double, Single, Other
};

// An `external 'Name@Dll convention [delayload]'` declaration as the VM hands
// it to the host when the program is loaded.
struct ExternalImport {
  std::string routineName;   // the script's name for it
  std::string functionName;  // the exported name, as written before '@'
  std::string dllName;       // as written after '@' ("files:x.dll"); the host may rewrite it
  CallingConvention convention = CallingConvention::Register;
  bool loadLazily = false;   // "delayload" written; the host may set it
  struct Param {
    ExternalType type;
    bool byReference;  // var parameter
  };
  std::vector<Param> params;
  ExternalType result = ExternalType::None;
};

// The host's binder of external imports. Bind may rewrite import.dllName and
// import.loadLazily and returns the body to call, or an empty body for an
// import that can be declared but fails when called. A throw fails the load.
class ExternalImportHook {
 public:
  virtual ~ExternalImportHook() = default;
  virtual HostRoutineBody Bind(ExternalImport& import) = 0;
};

class HostLibrary {
 public:
  HostLibrary();
  ~HostLibrary();
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;

  // "function FileExists(const Name: String): Boolean;"
  void AddFunction(std::string_view declaration, HostRoutineBody body);
  // "procedure Log(const S: String);"
  void AddProcedure(std::string_view declaration, HostRoutineBody body);
  // Const and type sections as a script writes them:
  // "type TArrayOfString = array of String;", "const MB_OK = 0; MB_YESNO = 4;"
  void AddDeclarations(std::string_view text);
  void AddType(std::string_view declaration) { AddDeclarations(declaration); }
  void AddConstant(std::string_view declaration) { AddDeclarations(declaration); }
  // A class known to scripts; the parent must have been added before.
  HostClass& AddClass(std::string_view name, std::string_view parent = {});
  const HostClass* FindClass(std::string_view name) const;

  // Parses every declaration now; throws HostLibraryError naming the first
  // bad one. Compiling and loading do this too.
  void Check() const;

  struct Routine {
    std::string declaration;
    std::string name;  // registered name, as written
    HostRoutineBody body;
    std::vector<bool> varParams;  // per parameter: declared var or out
  };
  const std::vector<Routine>& Routines() const { return routines_; }
  const Routine* FindRoutine(std::string_view name) const;
  const std::vector<std::string>& Declarations() const { return declarations_; }
  const std::vector<std::unique_ptr<HostClass>>& Classes() const { return classes_; }

 private:
  std::vector<Routine> routines_;
  std::map<std::string, size_t> routineIndex_;  // upper-case name
  std::vector<std::string> declarations_;
  std::vector<std::unique_ptr<HostClass>> classes_;
};

// The name a declaration registers: without "function"/"procedure", cut at
// the first "(", else ":", else ";", trimmed.
std::string RegisteredName(std::string_view declaration);
// Per parameter of a routine, method or constructor declaration: whether it
// is a var or out parameter. Index parameters of a property never are. A
// declaration that does not scan gives what was read so far; the compiler
// reports it.
std::vector<bool> VarParamsOf(std::string_view declaration);
// ASCII upper case, the way names are compared.
std::string UpperName(std::string_view name);
