// The compiler's designators: names, elements, fields, characters and
// properties, read, written and passed by reference.
#include "setup/script/language/compiler.h"

// Parses a designator into a Place, which describes where a value lives, and leaves the final load
// or store to Read, Write or MakeRef. NamePlace resolves the leading name and Postfix extends the
// result with indexes, fields, members and calls. On the way, code is emitted for what a later
// step needs, such as containers, index values and method calls. A Place therefore refers to
// registers that must stay untouched until it is used. Host calls share one layout: a result
// register followed directly by the arguments, which are released by setting fn_->top just past
// the result.
Place Compiler::ParseDesignator() {
  Token at = cur_;
  if (cur_.kind != Tok::Ident) ExpectIdent();
  Place p = NamePlace(at);
  return Postfix(p);
}

// Expects the current token to be the name itself. The with scopes are searched from the innermost
// outwards before the symbol table, so a field or member opened by a with hides a variable of the
// same name.
Place Compiler::NamePlace(const Token& at) {
  std::string upper = cur_.upper;
  Next();
  posLine_ = at.line;
  posColumn_ = at.column;
  for (auto it = fn_->withs.rbegin(); it != fn_->withs.rend(); ++it) {
    const Type* t = it->type;
    if (t->kind == TypeKind::Record) {
      for (size_t i = 0; i < t->fields.size(); ++i)
        if (t->fields[i].upper == upper) {
          Place p;
          p.kind = Place::Field;
          p.type = t->fields[i].type;
          p.reg = it->reg;
          p.slot = static_cast<int>(i);
          return p;
        }
    } else if (t->kind == TypeKind::Class) {
      // The with object's register is passed as not temporary, so that no later instruction picks
      // it as its destination. It has to keep the object for the whole with body.
      if (Member(t->cls, upper)) return MemberPlace(RegisterExpr(t, it->reg, false), at);
    } else if (t->kind == TypeKind::Exception && upper == "MESSAGE") {
      int d = Temp();
      Emit(Op::ExceptionMessage, d, it->reg);
      Place p;
      p.kind = Place::Value;
      p.type = tString_;
      p.value = RegisterExpr(tString_, d, true);
      return p;
    }
  }
  Symbol* found = Lookup(upper);
  if (!found) FailAt(at, "Unknown identifier '" + at.text + "'");
  Symbol s = *found;
  Place p;
  p.type = s.type;
  switch (s.kind) {
    case Symbol::Var:
      p.readOnly = s.readOnly;
      if (s.global) {
        p.kind = Place::Global;
        p.slot = s.slot;
      } else if (s.level == fn_->level) {
        // A by-reference parameter's register holds a reference rather than the value, hence a
        // Place of its own kind that Read and Write go through with LoadRef and StoreRef.
        p.kind = s.byRef ? Place::Ref : Place::Local;
        p.reg = s.slot;
      } else {
        p.kind = Place::Up;
        p.slot = s.slot;
        // Counts the routine levels between use and declaration: a variable of level 1 used in a
        // routine of level 3 gives 2 hops.
        p.hops = fn_->level - s.level;
        p.upRef = s.byRef;
      }
      return p;
    case Symbol::Const:
      p.kind = Place::Value;
      p.value = ConstantExpr(s.type, s.value);
      return p;
    case Symbol::TypeName: {
      const Type* t = s.type;
      if (cur_.kind == Tok::LParen) {
        Next();
        Token eat = cur_;
        ExprValue e = ParseExpr();
        Expect(Tok::RParen);
        p.kind = Place::Value;
        p.type = t;
        // A pending comparison has no register yet. It is turned into an ordinary register value
        // here, because the branches below may only change the type and keep the rest of e.
        if (e.kind == ExprValue::Cmp) ToAnyReg(e);
        // Ordinal casts without an enum on either side bring the value into the target type's
        // range: a constant right here, anything else through a Norm instruction.
        if (IsOrdinal(t) && IsOrdinal(e.type) && t->kind != TypeKind::Enum && e.type->kind != TypeKind::Enum) {
          if (e.kind == ExprValue::Const) {
            e.c.i = Normalize(e.c.i, NormOf(t));
            e.type = t;
            p.value = e;
          } else {
            int r = ToAnyReg(e);
            // A temporary belongs to this expression alone and may be overwritten. A register that
            // is not temporary can be a variable, so the result needs a new one. The same choice
            // recurs wherever a single operand is converted.
            int d = e.temp ? r : Temp();
            Emit(Op::Norm, d, r, 0, NormOf(t));
            p.value = RegisterExpr(t, d, true);
          }
        } else if (IsOrdinal(t) && IsOrdinal(e.type)) {
          if (e.kind == ExprValue::Const) {
            // A constant turned into an enum must name one of its values: if OrdHigh is 2, then 0
            // to 2 pass and 3 is refused.
            if (t->kind == TypeKind::Enum && (e.c.i < 0 || e.c.i > OrdHigh(t))) FailAt(eat, "Constant expression violates subrange bounds");
            e.type = t;
            p.value = e;
          } else {
            p.value = e;
            p.value.type = t;
          }
        } else if (t->kind == TypeKind::Class && (e.type->kind == TypeKind::Class || e.type->kind == TypeKind::Nil)) {
          int r = ToAnyReg(e);
          int d = e.temp ? r : Temp();
          Emit(Op::CastClass, d, r, ClassIndex(t->cls));
          p.value = RegisterExpr(t, d, true);
        } else {
          // Other casts are limited to the conversions that Coerce makes.
          p.value = Coerce(e, t, eat, "type cast");
        }
        return p;
      }
      if (cur_.kind == Tok::Dot && (t->kind == TypeKind::Class || t->kind == TypeKind::Exception)) {
        Next();
        Token mat = cur_;
        std::string member = ExpectIdent();
        // The exception type has no host class to look members up in. Create with one string
        // argument is its only member here, and it has an instruction of its own instead of a host
        // call.
        if (t->kind == TypeKind::Exception) {
          if (UpperName(member) != "CREATE") FailAt(mat, "Unknown identifier '" + member + "'");
          Expect(Tok::LParen);
          Token eat = cur_;
          ExprValue msg = Coerce(ParseExpr(), tString_, eat);
          Expect(Tok::RParen);
          int r = ToAnyReg(msg);
          int d = msg.temp ? r : Temp();
          Emit(Op::NewException, d, r);
          p.kind = Place::Value;
          p.type = tException_;
          p.value = RegisterExpr(tException_, d, true);
          return p;
        }
        const MemberInfo* m = Member(t->cls, UpperName(member));
        if (!m || !m->constructor) FailAt(mat, "Unknown constructor '" + member + "' of " + t->cls->Name());
        // Register a is reserved for the new object before the arguments are parsed, because they
        // must follow it directly. With a = 5 and two parameters the arguments lie in 6 and 7, n
        // is 2, and afterwards the top goes back to 6.
        int a = Temp();
        ParseArgs(m->sig, a + 1, mat, cur_.kind == Tok::LParen);
        int n = static_cast<int>(m->sig.params.size());
        // Parsing the arguments has moved past the name, so the position is set back to the
        // constructor's name before the call is emitted.
        posLine_ = mat.line;
        posColumn_ = mat.column;
        Emit(Op::HostCall, a, ImportIndex(Import::Constructor, m->cls->Name() + "." + m->member->name, n), n);
        fn_->top = a + 1;
        p.kind = Place::Value;
        p.type = t;
        p.value = RegisterExpr(t, a, true);
        return p;
      }
      FailAt(at, "'" + at.text + "' is a type, not a value");
    }
    case Symbol::Routine:
      if (cur_.kind == Tok::Assign) {
        // Assigning to the function's own name sets its result.
        int hops = 0;
        // Walks outwards through the enclosing routines, so a nested routine can also set the
        // result of the function around it. The result lives in register 0 of its function. A
        // procedure has no result type, so it never matches and ends in the error below.
        for (Func* f = fn_; f; f = f->parent, ++hops) {
          if (f->upperName == upper && f->result) {
            p.type = f->result;
            if (hops == 0) {
              p.kind = Place::Local;
              p.reg = 0;
            } else {
              p.kind = Place::Up;
              p.slot = 0;
              p.hops = hops;
            }
            return p;
          }
          if (!f->parent || f->level == 0) break;
        }
        FailAt(at, "Cannot assign to the routine '" + at.text + "'");
      }
      p.kind = Place::Value;
      p.value = CallScript(s, at);
      p.type = p.value.type;
      return p;
    case Symbol::HostRoutine:
      p.kind = Place::Value;
      p.value = CallHost(s, at);
      p.type = p.value.type;
      return p;
    case Symbol::Intrinsic:
      p.kind = Place::Value;
      p.value = CallIntrinsic(s, at);
      p.type = p.value.type;
      return p;
  }
  FailAt(at, "Unknown identifier '" + at.text + "'");
}

// Methods are called at once and leave a finished value. A property only records its object and
// index registers, because it is not known yet whether the getter or the setter will be needed.
Place Compiler::MemberPlace(ExprValue object, const Token& name) {
  const HostClass* cls = object.type->cls;
  const MemberInfo* m = Member(cls, name.upper.empty() ? UpperName(name.text) : name.upper);
  if (!m) FailAt(name, "Unknown identifier '" + name.text + "' of " + cls->Name());
  if (m->constructor) FailAt(name, "Constructors are called on the class, not on an object");
  if (!m->property) {
    Place p;
    p.kind = Place::Value;
    p.value = CallMember(object, *m, name);
    p.type = p.value.type;
    return p;
  }
  Place p;
  p.kind = Place::Prop;
  p.type = m->sig.result;
  p.member = m;
  p.reg = ToAnyReg(object);
  if (!m->sig.params.empty()) {
    Expect(Tok::LBracket);
    for (size_t i = 0; i < m->sig.params.size(); ++i) {
      if (i) Expect(Tok::Comma);
      Token iat = cur_;
      ExprValue e = Coerce(ParseExpr(), m->sig.params[i].type, iat, "property index");
      // Each index value gets a temporary of its own, evaluated once. Writing one character of a
      // string property uses the same registers twice, first for the getter and then for the
      // setter.
      p.indexRegs.push_back(ToTemp(e));
    }
    Expect(Tok::RBracket);
  }
  return p;
}

// Each round consumes one postfix and replaces p with the place it leads to, so a.b[1].c takes
// three rounds. A type can be missing, which is why it is tested before its kind is read.
Place Compiler::Postfix(Place p) {
  for (;;) {
    Token at = cur_;
    if (cur_.kind == Tok::LBracket) {
      if (!p.type) FailAt(at, "Array type required");
      if (p.type->kind == TypeKind::String) {
        Next();
        Token iat = cur_;
        ExprValue idx = Coerce(ParseExpr(), tInteger_, iat, "string index");
        Expect(Tok::RBracket);
        Place sc;
        sc.kind = Place::StrChar;
        sc.type = tChar_;
        sc.index = ToAnyReg(idx);
        sc.readOnly = p.readOnly;
        // The string's own place is kept, not just its value, because assigning a character may
        // require storing the whole string back there.
        sc.base = std::make_shared<Place>(p);
        p = sc;
        continue;
      }
      if (p.type->kind != TypeKind::StaticArray && p.type->kind != TypeKind::DynArray)
        FailAt(at, "Array type required");
      Next();
      // Commas are shorthand for nested indexing: a[i, j] runs this loop twice and gives the same
      // place as a[i][j]. The container is fetched before its index is evaluated.
      for (;;) {
        if (p.type->kind != TypeKind::StaticArray && p.type->kind != TypeKind::DynArray)
          FailAt(cur_, "Array type required");
        // Elements of a var-parameter array are reached through the reference.
        bool viaRef = p.kind == Place::Ref && p.type->kind == TypeKind::DynArray;
        int container = viaRef ? p.reg : BaseReg(p);
        Token iat = cur_;
        ExprValue idx = ParseExpr();
        if (!IsOrdinal(idx.type)) FailAt(iat, "Ordinal index expected");
        if (p.type->kind == TypeKind::DynArray) idx = Coerce(idx, tInteger_, iat, "array index");
        // Only constant indexes can be checked while compiling. For bounds 1 to 3, the constant 4
        // stops here with an error.
        if (idx.kind == ExprValue::Const && p.type->kind == TypeKind::StaticArray && (idx.c.i < p.type->low || idx.c.i > p.type->high))
          FailAt(iat, "Constant index out of range");
        if (idx.kind == ExprValue::Cmp) ToAnyReg(idx);
        Place e;
        e.kind = Place::Elem;
        e.type = p.type->elem;
        e.reg = container;
        e.index = ToAnyReg(idx);
        // The read-only mark passes from the container to its elements, as it does to record
        // fields and string characters, so no part of a constant parameter can be assigned.
        e.readOnly = p.readOnly;
        e.viaRef = viaRef;
        p = e;
        if (!Accept(Tok::Comma)) break;
      }
      Expect(Tok::RBracket);
      continue;
    }
    if (cur_.kind == Tok::Dot) {
      Next();
      Token nat = cur_;
      std::string name = ExpectIdent();
      if (!p.type) FailAt(nat, "Record or object expected");
      if (p.type->kind == TypeKind::Record) {
        const Type* t = p.type;
        size_t i = 0;
        for (; i < t->fields.size(); ++i)
          if (t->fields[i].upper == nat.upper) break;
        if (i == t->fields.size()) FailAt(nat, "Unknown field '" + name + "'");
        Place f;
        f.kind = Place::Field;
        f.type = t->fields[i].type;
        f.reg = BaseReg(p);
        f.slot = static_cast<int>(i);
        f.readOnly = p.readOnly;
        p = f;
        continue;
      }
      if (p.type->kind == TypeKind::Class) {
        // The object reference is read and the member starts a new place. The read-only mark is
        // not carried over: it protects the variable holding the object, not the object's
        // properties.
        ExprValue obj = Read(p);
        p = MemberPlace(obj, nat);
        continue;
      }
      if (p.type->kind == TypeKind::Exception && nat.upper == "MESSAGE") {
        ExprValue obj = Read(p);
        int r = ToAnyReg(obj);
        int d = obj.temp ? r : Temp();
        Emit(Op::ExceptionMessage, d, r);
        Place v;
        v.kind = Place::Value;
        v.type = tString_;
        v.value = RegisterExpr(tString_, d, true);
        p = v;
        continue;
      }
      FailAt(nat, "Record or object expected before '.'");
    }
    // Only an opening parenthesis calls a procedural value at this point; without one the routine
    // itself is the result. Since the loop goes on, the call's result can be indexed or called in
    // turn.
    if (cur_.kind == Tok::LParen && p.type && p.type->kind == TypeKind::Procedural && !(p.kind == Place::Value && p.value.proc == -2)) {
      ExprValue routine = Read(p);
      Place v;
      v.kind = Place::Value;
      v.value = CallIndirect(routine, at);
      v.type = v.value.type;
      p = v;
      continue;
    }
    return p;
  }
}

// Later field and element writes go through the register returned here. For a record, loading it
// must therefore give access to the original and not to a copy, or SetField would change something
// nobody reads.
int Compiler::BaseReg(Place& p) {
  ExprValue e = Read(p);
  return ToAnyReg(e);
}

// A local is returned as its own register, marked not temporary, so no code is emitted and the
// caller must not overwrite it. Every other stored place is loaded into a temporary.
ExprValue Compiler::Read(Place& p) {
  switch (p.kind) {
    case Place::Value:
      return p.value;
    case Place::Local:
      return RegisterExpr(p.type, p.reg, false);
    case Place::Global: {
      int t = Temp();
      Emit(Op::GetGlobal, t, p.slot);
      return RegisterExpr(p.type, t, true);
    }
    case Place::Up: {
      int t = Temp();
      Emit(Op::GetUp, t, p.slot, p.hops);
      // The outer slot of a by-reference parameter holds a reference, so a second step in the same
      // register follows it to the value.
      if (p.upRef) Emit(Op::LoadRef, t, t);
      return RegisterExpr(p.type, t, true);
    }
    case Place::Ref: {
      int t = Temp();
      Emit(Op::LoadRef, t, p.reg);
      return RegisterExpr(p.type, t, true);
    }
    case Place::Elem: {
      int t = Temp();
      Emit(p.viaRef ? Op::GetElemRef : Op::GetElem, t, p.reg, p.index);
      return RegisterExpr(p.type, t, true);
    }
    case Place::Field: {
      int t = Temp();
      Emit(Op::GetField, t, p.reg, p.slot);
      return RegisterExpr(p.type, t, true);
    }
    case Place::StrChar: {
      ExprValue base = Read(*p.base);
      int b = ToAnyReg(base);
      int t = Temp();
      Emit(Op::StrGetChar, t, b, p.index);
      return RegisterExpr(tChar_, t, true);
    }
    case Place::Prop: {
      const MemberInfo& m = *p.member;
      if (!m.readable) Fail("The property '" + m.member->name + "' cannot be read");
      // Lays out the getter call as result, object, indexes. With one index, the object is in a +
      // 1, the index in a + 2, and n is 2. The moves rely on each Temp call giving the next
      // register.
      int a = Temp();
      int self = Temp();
      Emit(Op::Move, self, p.reg);
      for (int r : p.indexRegs) Emit(Op::Move, Temp(), r);
      int n = 1 + static_cast<int>(p.indexRegs.size());
      Emit(Op::HostCall, a, ImportIndex(Import::Getter, m.cls->Name() + "." + m.member->name, n), n);
      fn_->top = a + 1;
      return RegisterExpr(p.type, a, true);
    }
  }
  Fail("Bad designator");
}

// Rejects what cannot be assigned first, then handles string characters, aggregates and simple
// values in that order, because the first two do not store through the switch at the end.
void Compiler::Write(Place& p, ExprValue value, const Token& at) {
  if (p.readOnly) FailAt(at, "Cannot assign to a constant parameter");
  if (p.kind == Place::Value) FailAt(at, "Left side cannot be assigned to");
  if (p.kind == Place::Prop && !p.member->writable)
    FailAt(at, "The property '" + p.member->member->name + "' cannot be written");
  if (p.kind == Place::StrChar) {
    ExprValue c = Coerce(value, tChar_, at);
    int v = ToAnyReg(c);
    Place& base = *p.base;
    if (base.readOnly) FailAt(at, "Cannot assign to a constant parameter");
    if (base.kind == Place::Local) {
      Emit(Op::StrSetChar, base.reg, p.index, v);
      return;
    }
    // Only a local string can be changed in its register. Elsewhere the string is loaded into a
    // temporary, changed and written back whole: for a global that means GetGlobal, StrSetChar and
    // SetGlobal. The recursive Write also refuses bases that cannot be assigned, such as a
    // function result.
    ExprValue s = Read(base);
    int t = ToTemp(s);
    Emit(Op::StrSetChar, t, p.index, v);
    Write(base, RegisterExpr(tString_, t, true), at);
    return;
  }
  value = Coerce(value, p.type, at);
  bool aggregate = IsAggregate(p.type);
  // Aggregates are copied into the storage the target already has, instead of replacing what its
  // register or slot refers to. That is why even a write begins by reading the target.
  if (aggregate) {
    int v = ToAnyReg(value);
    int target;
    switch (p.kind) {
      case Place::Local:
        target = p.reg;
        break;
      default: {
        ExprValue t = Read(p);
        target = ToAnyReg(t);
        break;
      }
    }
    Emit(Op::AssignInto, target, v);
    return;
  }
  switch (p.kind) {
    case Place::Local:
      Retarget(value, p.reg);
      return;
    case Place::Global:
      Emit(Op::SetGlobal, ToAnyReg(value), p.slot);
      return;
    case Place::Up:
      if (p.upRef) {
        int v = ToAnyReg(value);
        int t = Temp();
        Emit(Op::GetUp, t, p.slot, p.hops);
        Emit(Op::StoreRef, t, v);
      } else {
        Emit(Op::SetUp, ToAnyReg(value), p.slot, p.hops);
      }
      return;
    case Place::Ref:
      Emit(Op::StoreRef, p.reg, ToAnyReg(value));
      return;
    case Place::Elem:
      Emit(p.viaRef ? Op::SetElemRef : Op::SetElem, p.reg, p.index, ToAnyReg(value));
      return;
    case Place::Field:
      Emit(Op::SetField, p.reg, p.slot, ToAnyReg(value));
      return;
    case Place::Prop: {
      const MemberInfo& m = *p.member;
      // The value must be in a register before the call block is started, since evaluating it
      // later could take registers between the arguments. The block is a, object, indexes, value:
      // one index makes n equal to 3. Register a is set aside although nothing reads a result from
      // it.
      int v = ToAnyReg(value);
      int a = Temp();
      Emit(Op::Move, Temp(), p.reg);
      for (int r : p.indexRegs) Emit(Op::Move, Temp(), r);
      Emit(Op::Move, Temp(), v);
      int n = 2 + static_cast<int>(p.indexRegs.size());
      posLine_ = at.line;
      posColumn_ = at.column;
      Emit(Op::HostCall, a, ImportIndex(Import::Setter, m.cls->Name() + "." + m.member->name, n), n);
      fn_->top = a + 1;
      return;
    }
    default:
      FailAt(at, "Left side cannot be assigned to");
  }
}

// Fills slot with what a var parameter receives. For an aggregate the loaded value itself serves
// as the reference, so plain moves and loads are enough; a simple value needs one of the Ref
// instructions.
void Compiler::MakeRef(Place& p, int slot, const Token& at) {
  if (p.readOnly) FailAt(at, "Cannot pass a constant parameter as a var parameter");
  bool aggregate = IsAggregate(p.type);
  switch (p.kind) {
    case Place::Local:
      if (aggregate)
        Emit(Op::Move, slot, p.reg);
      else
        Emit(Op::RefLocal, slot, p.reg);
      return;
    case Place::Global:
      Emit(aggregate ? Op::GetGlobal : Op::RefGlobal, slot, p.slot);
      return;
    case Place::Up:
      // An outer by-reference parameter already holds a reference, so it is passed on as it is.
      // Taking a reference to its slot would add one level too many.
      if (aggregate || p.upRef)
        Emit(Op::GetUp, slot, p.slot, p.hops);
      else
        Emit(Op::RefUp, slot, p.slot, p.hops);
      return;
    case Place::Ref:
      Emit(Op::Move, slot, p.reg);
      return;
    case Place::Elem: {
      int container = p.reg;
      // The element instructions used here expect the array itself, so an array reached through a
      // reference is loaded first.
      if (p.viaRef) {
        container = Temp();
        Emit(Op::LoadRef, container, p.reg);
      }
      Emit(aggregate ? Op::GetElem : Op::RefElem, slot, container, p.index);
      return;
    }
    case Place::Field:
      Emit(aggregate ? Op::GetField : Op::RefField, slot, p.reg, p.slot);
      return;
    // Computed values, properties and single string characters have no storage of their own that a
    // reference could point to.
    default:
      FailAt(at, "Variable required");
  }
}
