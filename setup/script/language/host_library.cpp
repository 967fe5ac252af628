// The host registration table and the typed access host bodies have to the
// script's values.
#include "setup/script/language/host_library.h"

#include <algorithm>

#include "setup/foundation/path_text.h"
#include "setup/script/language/lexer.h"
#include "setup/script/language/script_vm.h"
#include "setup/script/language/vm.h"

std::string UpperName(std::string_view name) { return AsciiUpperCase(name); }

static std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

static bool StartsWithWord(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && UpperName(s.substr(0, word.size())) == UpperName(word);
}

std::string RegisteredName(std::string_view declaration) {
  std::string_view s = Trim(declaration);
  for (std::string_view word : {"function", "procedure", "constructor", "property"}) {
    if (StartsWithWord(s, word)) {
      s.remove_prefix(word.size());
      break;
    }
  }
  size_t cut = s.find('(');
  if (cut == std::string_view::npos) cut = s.find('[');
  if (cut == std::string_view::npos) cut = s.find(':');
  if (cut == std::string_view::npos) cut = s.find(';');
  if (cut != std::string_view::npos) s = s.substr(0, cut);
  return std::string(Trim(s));
}

std::vector<bool> VarParamsOf(std::string_view declaration) {
  std::vector<bool> modes;
  try {
    Lexer lexer(declaration);
    Token t = lexer.Next();
    if (t.kind == Tok::Property) return modes;
    // The parameter list is the first '(' before the result's ':' or the end.
    while (t.kind != Tok::LParen) {
      if (t.kind == Tok::End || t.kind == Tok::Colon || t.kind == Tok::Semicolon) return modes;
      t = lexer.Next();
    }
    t = lexer.Next();
    while (t.kind != Tok::RParen && t.kind != Tok::End) {
      const bool byRef = t.kind == Tok::Var || t.kind == Tok::Out;
      if (byRef || t.kind == Tok::Const) t = lexer.Next();
      // Names up to the ':', then the type up to this group's ';' or the
      // list's ')', whatever parentheses the type has inside.
      for (; t.kind != Tok::Colon && t.kind != Tok::End && t.kind != Tok::RParen && t.kind != Tok::Semicolon;
           t = lexer.Next())
        if (t.kind == Tok::Ident) modes.push_back(byRef);
      int depth = 0;
      for (; t.kind != Tok::End; t = lexer.Next()) {
        if (t.kind == Tok::LParen) ++depth;
        else if (t.kind == Tok::RParen && depth-- == 0) break;
        else if (t.kind == Tok::Semicolon && depth == 0) break;
      }
      if (t.kind == Tok::Semicolon) t = lexer.Next();
    }
  } catch (const CompileError&) {
  }
  return modes;
}

// --- HostValue ---

double HostValue::AsExtended() const {
  switch (static_cast<ConstItemKind>(constKind_)) {
    case ConstItemKind::Integer:
    case ConstItemKind::Int64:
    case ConstItemKind::Cardinal:
      if (constKind_ >= 0) return static_cast<double>(slot_->Int());
      break;
    default:
      break;
  }
  return slot_->Real();
}

std::string HostValue::AsString() const {
  if (constKind_ == static_cast<int>(ConstItemKind::Char)) return std::string(1, static_cast<char>(slot_->bits));
  if (slot_->ref && slot_->ref->kind == HeapKind::String) return static_cast<StringObject*>(slot_->ref)->text;
  return {};
}

ScriptObject* HostValue::AsObject() const {
  if (slot_->ref && slot_->ref->kind == HeapKind::Object) return static_cast<ScriptObject*>(slot_->ref);
  return nullptr;
}

ScriptRoutine HostValue::AsRoutine() const {
  ScriptRoutine r;
  if (slot_->bits != 0) r.procedure = static_cast<int32_t>(slot_->bits - 1);
  return r;
}

void HostValue::SetString(std::string_view s) {
  if (s.empty()) {
    slot_->Clear();
    return;
  }
  slot_->bits = 0;
  slot_->SetRef(new StringObject(std::string(s)));
}

void HostValue::SetObject(ScriptObject* o) {
  slot_->bits = 0;
  slot_->SetRef(o);
}

void HostValue::SetRoutine(ScriptRoutine r) {
  slot_->SetRef(nullptr);
  slot_->bits = r ? static_cast<uint64_t>(r.procedure) + 1 : 0;
}

static ArrayObject* ArrayOf(const Value* v) {
  if (v->ref && v->ref->kind == HeapKind::Array) return static_cast<ArrayObject*>(v->ref);
  return nullptr;
}

int64_t HostValue::Length() const {
  ArrayObject* a = ArrayOf(slot_);
  if (!a) return 0;
  if (a->shape == ArrayObject::ConstArray) return static_cast<int64_t>(a->items.size() / 2);
  return static_cast<int64_t>(a->items.size());
}

void HostValue::SetLength(int64_t n) {
  if (n < 0) n = 0;
  if (n > kMaxArrayLength) VmRaise("Out of memory");
  ArrayObject* a = ArrayOf(slot_);
  if (!a) {
    if (n == 0) return;
    a = NewVmArray(*vm_, ArrayObject::Dynamic);
    slot_->SetRef(a);
  }
  if (a->shape != ArrayObject::Dynamic) VmRaise("Not a dynamic array");
  a->items.resize(static_cast<size_t>(n));
}

HostValue HostValue::Element(int64_t index) const {
  ArrayObject* a = ArrayOf(slot_);
  if (!a || index < 0 || index >= Length()) VmRaise("Out of range");
  if (a->shape == ArrayObject::ConstArray)
    return HostValue(&a->items[static_cast<size_t>(index) * 2 + 1], vm_,
                     static_cast<int>(a->items[static_cast<size_t>(index) * 2].bits));
  return HostValue(&a->items[static_cast<size_t>(index)], vm_);
}

HostValue HostValue::Field(int index) const {
  ArrayObject* a = ArrayOf(slot_);
  if (!a || a->shape != ArrayObject::Record || index < 0 || static_cast<size_t>(index) >= a->items.size())
    VmRaise("Out of range");
  return HostValue(&a->items[static_cast<size_t>(index)], vm_);
}

ConstItemKind HostValue::ItemKind() const {
  if (constKind_ < 0) return ConstItemKind::Nil;
  return static_cast<ConstItemKind>(constKind_);
}

// --- HostCall ---

HostValue HostCall::Arg(int i) const {
  if (i < 0 || i >= count_) VmRaise("Host routine argument index out of range");
  Value* slot = &args_[i];
  // A var record or static array comes as the shared object itself, any
  // other var parameter as a reference.
  if (varParams_ && static_cast<size_t>(i) < varParams_->size() && (*varParams_)[static_cast<size_t>(i)] &&
      slot->ref && slot->ref->kind == HeapKind::Ref)
    slot = DerefSlot(vm_, *slot);
  return HostValue(slot, &vm_);
}

HostValue HostCall::Result() const {
  if (!result_) VmRaise("Host routine has no result");
  return HostValue(result_, &vm_);
}

void HostCall::Raise(const std::string& message) const { VmRaise(message); }

std::string HostCall::CurrentExceptionMessage() const { return vm_.CurrentExceptionMessage(); }

// --- HostClass ---

bool HostClass::InheritsFrom(const HostClass& other) const {
  for (const HostClass* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

HostClass& HostClass::AddConstructor(std::string_view declaration, HostRoutineBody body) {
  members_.push_back({Member::Constructor, std::string(declaration), RegisteredName(declaration), std::move(body), {},
                      VarParamsOf(declaration)});
  return *this;
}

HostClass& HostClass::AddMethod(std::string_view declaration, HostRoutineBody body) {
  members_.push_back({Member::Method, std::string(declaration), RegisteredName(declaration), std::move(body), {},
                      VarParamsOf(declaration)});
  return *this;
}

HostClass& HostClass::AddProperty(std::string_view declaration, HostRoutineBody getter, HostRoutineBody setter) {
  members_.push_back(
      {Member::Property, std::string(declaration), RegisteredName(declaration), std::move(getter), std::move(setter), {}});
  return *this;
}

const HostClass::Member* HostClass::FindMember(std::string_view name) const {
  std::string upper = UpperName(name);
  for (const HostClass* c = this; c; c = c->parent_)
    for (const Member& m : c->members_)
      if (UpperName(m.name) == upper) return &m;
  return nullptr;
}

// --- HostLibrary ---

HostLibrary::HostLibrary() = default;
HostLibrary::~HostLibrary() = default;

void HostLibrary::AddFunction(std::string_view declaration, HostRoutineBody body) {
  std::string name = RegisteredName(declaration);
  if (name.empty()) throw HostLibraryError("Host declaration without a name: " + std::string(declaration));
  std::string upper = UpperName(name);
  auto it = routineIndex_.find(upper);
  if (it != routineIndex_.end()) {
    routines_[it->second] = {std::string(declaration), name, std::move(body), VarParamsOf(declaration)};
    return;
  }
  routineIndex_[upper] = routines_.size();
  routines_.push_back({std::string(declaration), name, std::move(body), VarParamsOf(declaration)});
}

void HostLibrary::AddProcedure(std::string_view declaration, HostRoutineBody body) {
  AddFunction(declaration, std::move(body));
}

void HostLibrary::AddDeclarations(std::string_view text) { declarations_.emplace_back(text); }

HostClass& HostLibrary::AddClass(std::string_view name, std::string_view parent) {
  const HostClass* parentClass = nullptr;
  if (!parent.empty()) {
    parentClass = FindClass(parent);
    if (!parentClass) throw HostLibraryError("Unknown parent class " + std::string(parent) + " of " + std::string(name));
  }
  if (FindClass(name)) throw HostLibraryError("Duplicate host class " + std::string(name));
  classes_.push_back(std::make_unique<HostClass>(std::string(name), parentClass));
  return *classes_.back();
}

const HostClass* HostLibrary::FindClass(std::string_view name) const {
  std::string upper = UpperName(name);
  for (const auto& c : classes_)
    if (UpperName(c->Name()) == upper) return c.get();
  return nullptr;
}

const HostLibrary::Routine* HostLibrary::FindRoutine(std::string_view name) const {
  auto it = routineIndex_.find(UpperName(name));
  return it == routineIndex_.end() ? nullptr : &routines_[it->second];
}
