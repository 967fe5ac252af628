// The program generator. Every choice comes from one seeded sequence of our
// own (the standard distributions differ between standard libraries), and
// every construct is one whose meaning Delphi and our language share:
// - integers stay far inside 32 bits (each stored value is reduced modulo
//   10007, a product has two such factors), because Free Pascal on a 64-bit
//   machine computes Integer expressions in 64 bits where we wrap at 32;
// - locals are set before use (Delphi leaves them undefined, we zero them);
// - indexes stay in range (Delphi does not check them, we raise);
// - loops count with variables nothing else assigns, so each one ends;
// - no operand order is observable: calls with side effects stand alone;
// - a string passed as const is a fresh value, never a variable that the
//   call could change under it (Delphi passes it by address);
// - dynamic arrays get their length once, when their owner starts, so no
//   element passed by reference outlives its array;
// - routine values are tested with Assigned only (Delphi calls a routine
//   value that is compared).
// Where Free Pascal itself departs from Delphi, the place that steers clear
// says so: Ord of a Boolean, Copy of a Char constant, Pos on two Chars,
// StrToIntDef beyond Integer, case selectors, repeated set elements and a
// bare raise inside a nested try.
#include "tests/setup/script/language/differential/program_generator.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Builds the text of one random Pascal program from a seed. Random turns the seed into a stream of
// draws, and Generator spends them in Program, which writes types, globals, fixed helper routines,
// up to three random routines and then Main. Statement methods call expression methods, which
// return source text, while a Scope carries what the current spot allows: visible variables, loop
// depth, handler and finally state, callable routines. A construct that does not fit the spot is
// refused and another is drawn, so inserting or removing a draw changes all the text that follows
// for the same seed.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {  // splitmix64
    // The state only moves by adding the constant. The mixing below works on a copy and is not fed
    // back, so a state of zero does no harm. The unsigned arithmetic is meant to wrap.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be above zero, since the modulo would otherwise divide by zero;
  // callers that draw from a list check first that it has something in it.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Both ends are included: Range(3, 5) is 3 + Below(3), so 3, 4 or 5. hi must not be less than
  // lo.
  int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
  // Below(100) gives 0 to 99, so Chance(75) holds for 0 to 74, which is 75 cases in 100.
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    // Returns a reference into the list, which must not be empty and must outlive the use of the
    // result. The generator passes static tables here.
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  uint64_t state_;
};

// A new kind needs a case in TypeName and InitOf, and a place in the kind lists from which
// globals, locals and parameters are drawn. Until a target or atom method asks Pick for it, no
// statement uses it.
enum class Kind { Int, Int64, Str, Bool, Rec, Arr, DynInt, DynStr, Set, Enum };
// The order matters: RandomParams casts a draw of 0 to 2 to this type, which reaches Value, Var
// and Const but not Out. Out is set by a separate step there, for integers only.
enum class Mode { Value, Var, Const, Out };

// A name that generated code may use, kept in Scope::vars. The loop counters are left out of that
// list on purpose, so no generated assignment or var argument can touch them.
struct Var {
  std::string name;
  Kind kind;
  bool assignable = true;  // const parameters are not
  bool ownsArray = false;  // a dynamic array this routine sized and may reassign
};

struct Param {
  Kind kind;
  Mode mode;
};

// The signature as Call needs it to write a matching argument list. It is stored only once its
// body is written, so that heavy is final before another routine reads it.
struct Routine {
  std::string name;
  bool isFunction = false;
  Kind result = Kind::Int;  // of a function: Integer or string
  std::vector<Param> params;
  bool heavy = false;  // has loops or calls: never called from inside a loop
};

// One per routine body being written. The nesting constructs change the flags for their own part
// and put the old values back afterwards, so a flag describes the exact spot where the next
// statement will stand.
struct Scope {
  std::vector<Var> vars;
  std::vector<std::string> forCounters, whileCounters;  // by loop depth
  int loopDepth = 0;
  bool inExcept = false;      // directly inside an except block
  bool guarded = false;       // inside the try part of a try/except
  bool inFinally = false;     // no Break, Continue or Exit out of a finally block
  bool inRoutine = false;     // Exit allowed
  bool isFunction = false;    // Exit with a value allowed
  Kind result = Kind::Int;
  int callable = 0;           // top-level routines 0..callable-1 may be called
  std::vector<int> nested;    // nested routines this body may call
  // Points at the flag of the Routine being built, which must stay in place until its body is
  // finished. Loop and Call write through it.
  bool* heavy = nullptr;      // set when the body loops or calls
};

const int kArrLowChoices[] = {0, 1, 2};

class Generator {
 public:
  // The multiplier is odd, so the multiplication and addition, which wrap at 64 bits, map
  // different seeds to different starting states.
  explicit Generator(uint64_t seed) : r_(seed * 0x2545F4914F6CDD1Dull + 0x1234567) {}

  // Appends to out_ and to the routine lists without clearing them, so a Generator is good for one
  // program. The order is that of Pascal: a name is declared before the text that uses it.
  std::string Program() {
    // These two fix the bounds of TArr for the whole program and must be drawn first: the type
    // text, the initial values, ArrIndex and Aggregate all rely on them. With low 2 and length 4
    // the type becomes array[2..5].
    arrLow_ = kArrLowChoices[r_.Below(3)];
    arrLen_ = r_.Range(3, 5);
    out_ += "type\n  TIntFn = function(N: Integer): Integer;\n  TColor = (cRed, cGreen, cBlue, cGray);\n"
            "  TRec = record FA: Integer; FS: string; FB: Boolean; FP: TIntFn; end;\n";
    out_ += "  TArr = array[" + std::to_string(arrLow_) + ".." + std::to_string(arrLow_ + arrLen_ - 1) +
            "] of Integer;\n  TSet = set of 0..31;\n";
    std::vector<Var> globals;
    const Kind globalKinds[] = {Kind::Int, Kind::Int, Kind::Str, Kind::Bool, Kind::Rec, Kind::Arr,
                                Kind::DynInt, Kind::DynStr, Kind::Set, Kind::Int64, Kind::Enum};
    for (Kind k : globalKinds) {
      if (!r_.Chance(75)) continue;
      // Named by the number kept so far, not by the position in the list, so the names run G0, G1,
      // G2 without gaps when a kind is skipped.
      Var v{"G" + std::to_string(globals.size()), k};
      // The first global that is kept also writes the var keyword. If none was kept, the line for
      // GP below writes it instead.
      out_ += (globals.empty() ? "var\n  " : "  ") + v.name + ": " + TypeName(k) + ";\n";
      globals.push_back(v);
    }
    // GP is declared in every program, which is why RoutineTarget can always fall back on it.
    out_ += (globals.empty() ? "var\n  " : "  ") + std::string("GP: TIntFn;\n");
    globals_ = globals;
    // Routine values: two routines to point at.
    out_ += "function Twice(N: Integer): Integer;\nbegin\n  Result := (N * 2) mod 10007;\nend;\n"
            "function Negate(N: Integer): Integer;\nbegin\n  Result := -N;\nend;\n";
    // Recursion: a pure function, a var parameter handed down, and an
    // exception passing the finally block of every level.
    out_ += "function Fact(N: Integer): Integer;\nbegin\n  if N <= 1 then Result := 1 else Result := (N * Fact(N - 1)) "
            "mod 10007;\nend;\n"
            "procedure Countdown(N: Integer; var Acc: string);\nbegin\n  if N > 0 then begin Acc := Acc + IntToStr(N); "
            "Countdown(N - 1, Acc); end;\nend;\n"
            "procedure Deep(N: Integer);\nbegin\n  try\n    if N <= 0 then RaiseException('deep') else Deep(N - 1);\n"
            "  finally\n    Log('d' + IntToStr(N));\n  end;\nend;\n";
    // Each routine may call only those written before it, as its index becomes the limit in
    // Scope::callable. Random routines therefore never call themselves or each other in a circle;
    // recursion comes only from the fixed helpers above.
    int count = r_.Range(0, 3);
    for (int i = 0; i < count; ++i) TopRoutine(i);
    MainRoutine();
    return out_;
  }

 private:
  // TIntArray and TStrArray are not among the types that Program writes, so whatever compiles the
  // text has to know them already.
  static std::string TypeName(Kind k) {
    switch (k) {
      case Kind::Int: return "Integer";
      case Kind::Int64: return "Int64";
      case Kind::Str: return "string";
      case Kind::Bool: return "Boolean";
      case Kind::Rec: return "TRec";
      case Kind::Arr: return "TArr";
      case Kind::DynInt: return "TIntArray";
      case Kind::DynStr: return "TStrArray";
      case Kind::Set: return "TSet";
      case Kind::Enum: return "TColor";
    }
    return "Integer";
  }

  // --- declarations ---

  // Locals of every kind the body may use, then the loop counters; returns
  // the statements that give each a defined value.
  std::string DeclareLocals(const std::string& prefix, Scope& s, std::string& decl, const std::string& indent) {
    // Int and Str stand twice to be drawn more often. A kind left out by the 60 percent draw is
    // simply missing from the scope, and the methods that look for a variable must cope with that.
    const Kind kinds[] = {Kind::Int, Kind::Int, Kind::Str, Kind::Str, Kind::Bool, Kind::Rec,
                          Kind::Arr, Kind::DynInt, Kind::DynStr, Kind::Set, Kind::Int64, Kind::Enum};
    std::string init;
    int n = 0;
    decl += indent + "var\n";
    for (Kind k : kinds) {
      if (!r_.Chance(60)) continue;
      Var v{prefix + std::to_string(n++), k};
      // Only arrays declared as locals of this routine are marked. Globals and parameters keep the
      // default of false, so the whole-array assignment in Statement leaves them alone.
      v.ownsArray = k == Kind::DynInt || k == Kind::DynStr;
      decl += indent + "  " + v.name + ": " + TypeName(k) + ";\n";
      // The initial values use literals only, since a variable further down the list has no value
      // yet at this point.
      init += InitOf(v, indent + "  ");
      s.vars.push_back(v);
    }
    // Two of each, as Statement refuses a loop once two are open. The names carry a letter after
    // the prefix, such as LI0 and LW0, and so cannot clash with the locals L0, L1 and so on.
    for (int i = 0; i < 2; ++i) {
      s.forCounters.push_back(prefix + "I" + std::to_string(i));
      s.whileCounters.push_back(prefix + "W" + std::to_string(i));
    }
    decl += indent + "  " + s.forCounters[0] + ", " + s.forCounters[1] + ", " + s.whileCounters[0] + ", " +
            s.whileCounters[1] + ": Integer;\n";
    // Only the while counters get a value here, because a for statement sets its own counter. This
    // also means that the var section above is never empty.
    init += indent + "  " + s.whileCounters[0] + " := 0; " + s.whileCounters[1] + " := 0;\n";
    return init;
  }

  std::string InitOf(const Var& v, const std::string& indent) {
    switch (v.kind) {
      case Kind::Int: return indent + v.name + " := " + Lit(-30, 30) + ";\n";
      case Kind::Int64: return indent + v.name + " := " + Lit(-30, 30) + ";\n";
      case Kind::Str: return indent + v.name + " := " + StrLiteral() + ";\n";
      case Kind::Bool: return indent + v.name + " := " + (r_.Chance(50) ? "True" : "False") + ";\n";
      case Kind::Rec:
        return indent + v.name + ".FA := " + Lit(-9, 9) + "; " + v.name + ".FS := " + StrLiteral() + "; " + v.name +
               ".FB := False; " + v.name + ".FP := nil;\n";
      case Kind::Arr: {
        std::string s = indent;
        // Writes every element, from arrLow_ to arrLow_ + arrLen_ - 1, as the elements of a local
        // static array are otherwise undefined in Delphi.
        for (int i = 0; i < arrLen_; ++i) s += v.name + "[" + std::to_string(arrLow_ + i) + "] := " + Lit(-9, 9) + "; ";
        return s + "\n";
      }
      case Kind::DynInt:
      case Kind::DynStr: {
        // Three is the least length. DynIndex and Aggregate count on it when they use the elements
        // 0 to 2 without asking for the length.
        int len = r_.Range(3, 5);
        std::string s = indent + "SetArrayLength(" + v.name + ", " + std::to_string(len) + ");";
        for (int i = 0; i < len; ++i)
          s += " " + v.name + "[" + std::to_string(i) + "] := " + (v.kind == Kind::DynInt ? Lit(-9, 9) : StrLiteral()) +
               ";";
        return s + "\n";
      }
      case Kind::Set: return indent + v.name + " := [" + std::to_string(r_.Range(0, 31)) + "];\n";
      case Kind::Enum: return indent + v.name + " := " + Color() + ";\n";
    }
    return "";
  }

  // Writes the parameter list and at the same time adds each parameter to the scope, so it has to
  // run before the body is generated. The names are the prefix and the position, which is how
  // OutInit finds them again.
  std::string ParamList(const std::vector<Param>& params, const std::string& prefix, Scope& s) {
    if (params.empty()) return "";
    std::string text = "(";
    for (size_t i = 0; i < params.size(); ++i) {
      const Param& p = params[i];
      if (i) text += "; ";
      if (p.mode == Mode::Var) text += "var ";
      if (p.mode == Mode::Const) text += "const ";
      if (p.mode == Mode::Out) text += "out ";
      Var v{prefix + std::to_string(i), p.kind};
      // Only const parameters are closed to assignment. A value parameter may be changed, as that
      // changes the routine's own copy of the variable.
      v.assignable = p.mode != Mode::Const;
      text += v.name + ": " + TypeName(p.kind);
      s.vars.push_back(v);
    }
    return text + ")";
  }

  std::vector<Param> RandomParams(int most) {
    std::vector<Param> params;
    int n = r_.Range(0, most);
    const Kind kinds[] = {Kind::Int, Kind::Int, Kind::Str, Kind::Str, Kind::Bool, Kind::Rec, Kind::Arr,
                          Kind::DynInt, Kind::Set};
    for (int i = 0; i < n; ++i) {
      // The 9 is the number of entries in the list above and must change with it.
      Kind k = kinds[r_.Below(9)];
      Mode m = static_cast<Mode>(r_.Below(3));
      // Delphi passes a const record or array by address, where we copy it;
      // an out parameter of a managed type is emptied at entry, where ours is
      // a var parameter.
      if (m == Mode::Const && k != Kind::Int && k != Kind::Bool && k != Kind::Str) m = Mode::Value;
      // Comes after the const rule and may replace whichever mode was drawn. Since it applies to
      // integers alone, OutInit can set each out parameter to 0.
      if (k == Kind::Int && r_.Chance(15)) m = Mode::Out;
      params.push_back({k, m});
    }
    return params;
  }

  // Writes the body before the heading is sent to out_, because the nested routine, the locals and
  // the statements are generated out of order and joined at the end. The routine joins routines_
  // last, so its own body cannot choose it.
  void TopRoutine(int index) {
    Routine rt;
    rt.name = "Rt" + std::to_string(index);
    rt.isFunction = r_.Chance(50);
    rt.result = r_.Chance(30) ? Kind::Str : Kind::Int;
    rt.params = RandomParams(4);
    Scope s;
    s.inRoutine = true;
    s.callable = index;
    s.heavy = &rt.heavy;
    std::string head = (rt.isFunction ? "function " : "procedure ") + rt.name + ParamList(rt.params, "P", s) +
                       (rt.isFunction ? ": " + TypeName(rt.result) + ";\n" : ";\n");
    std::string decl;
    // Out parameters get their value before all else, as the statements below may read them like
    // any other variable.
    std::string init = OutInit(rt.params, "P", "  ");
    init += DeclareLocals("L", s, decl, "");
    std::vector<Var> visible = s.vars;
    for (const Var& g : globals_) s.vars.push_back(g);
    // A nested routine sees the parameters and locals declared so far.
    std::string nestedText;
    if (r_.Chance(40)) {
      Routine nr;
      nr.name = rt.name + "N";
      nr.params = RandomParams(2);
      Scope ns;
      // The nested scope gets the same limit as its owner and no nested routines of its own, so it
      // can call neither itself nor the routine around it.
      ns.inRoutine = true;
      ns.callable = index;
      ns.heavy = &nr.heavy;
      std::string nhead = "  procedure " + nr.name + ParamList(nr.params, "Q", ns) + ";\n";
      std::string ndecl;
      std::string ninit = OutInit(nr.params, "Q", "    ");
      ninit += DeclareLocals("N", ns, ndecl, "  ");
      for (Var v : s.vars) {
        // The nested routine may use the owner's arrays but not replace them whole. The owner may
        // have passed it an element of such an array by reference, which must stay alive during
        // the call.
        v.ownsArray = false;
        ns.vars.push_back(v);
      }
      std::string body = Statements(ns, r_.Range(2, 6), "    ");
      nestedText = nhead + ndecl + "  begin\n" + ninit + body + "  end;\n";
      nested_.push_back(nr);
      // Stores an index into nested_, not a pointer, as that list may move when it grows. Only
      // this owner's scope receives the index, so no other routine can call the nested one.
      s.nested.push_back(static_cast<int>(nested_.size()) - 1);
    }
    if (rt.isFunction) {
      // Result is added after the nested routine is written, so that routine never names its
      // owner's Result. From here on it is an ordinary variable that the body can read and assign.
      s.vars.push_back({"Result", rt.result});
      s.result = rt.result;
      s.isFunction = true;
    }
    std::string first = rt.result == Kind::Str ? StrLiteral() : Lit(-9, 9);
    // Result is set first, so that a statement may read it and an early Exit still returns a
    // defined value.
    std::string body = (rt.isFunction ? "  Result := " + first + ";\n" : "") + init +
                       Statements(s, r_.Range(3, 10), "  ");
    out_ += head + decl + nestedText + "begin\n" + body + "end;\n";
    // Copied only now, when the statements above have had their chance to set heavy through the
    // scope. A copy made earlier would keep the flag at false.
    routines_.push_back(rt);
  }

  static std::string OutInit(const std::vector<Param>& params, const std::string& prefix, const std::string& indent) {
    std::string init;
    for (size_t i = 0; i < params.size(); ++i)
      if (params[i].mode == Mode::Out) init += indent + prefix + std::to_string(i) + " := 0;\n";
    return init;
  }

  void MainRoutine() {
    Scope s;
    // All the random routines are finished, so Main may call every one. inRoutine stays false
    // here, and so no Exit is written in Main.
    s.callable = static_cast<int>(routines_.size());
    bool heavy = false;
    s.heavy = &heavy;
    std::string decl;
    std::string init = DeclareLocals("M", s, decl, "");
    for (const Var& g : globals_) {
      // Dynamic arrays among the globals get their length here, before the first statement. The
      // other routines run only when called from Main, so they find the arrays already sized.
      if (g.kind == Kind::DynInt || g.kind == Kind::DynStr) init += InitOf(g, "  ");
      s.vars.push_back(g);
    }
    out_ += "procedure Main;\n" + decl + "begin\n" + init + Statements(s, r_.Range(8, 25), "  ") + "end;\n";
  }

  // --- statements ---

  std::string Statements(Scope& s, int count, const std::string& indent) {
    std::string text;
    for (int i = 0; i < count; ++i) text += indent + Statement(s, indent, 0) + ";\n";
    return text;
  }

  // A bare raise stands only right in a handler: Free Pascal refuses it
  // inside a try nested there.
  std::string Block(Scope& s, const std::string& indent, int depth, int most) {
    // Saved and cleared for the statements inside, then put back, so a handler can still write a
    // bare raise after a nested block.
    bool inExcept = s.inExcept;
    s.inExcept = false;
    std::string text = "begin\n";
    int n = r_.Range(1, most);
    for (int i = 0; i < n; ++i) text += indent + "  " + Statement(s, indent + "  ", depth + 1) + ";\n";
    s.inExcept = inExcept;
    return text + indent + "end";
  }

  // Draws a kind of statement until one fits; continue means refused, draw again. The plain Log
  // cases need nothing from the scope, so the search ends. The text may hold two statements, as a
  // while loop starts with the reset of its counter, and must therefore be put only in a statement
  // list, never directly after then or do.
  std::string Statement(Scope& s, const std::string& indent, int depth) {
    // Statement lists of a body start at depth 0 and each nested block adds one. From depth 3 on
    // only simple statements are accepted, which is what ends the recursion.
    bool compound = depth < 3;
    for (;;) {
      // The 29 covers the labels 0 to 28. Labels that share a body, such as 4 and 5, make that
      // statement twice as likely.
      switch (r_.Below(29)) {
        case 0:
        case 1: {
          std::string lv;
          if (!IntTarget(s, lv)) continue;
          // The remainder lies between -10006 and 10006, whatever the sign of the expression,
          // which keeps assigned values small for later arithmetic.
          return lv + " := (" + IntExpr(s) + ") mod 10007";
        }
        case 2: {
          std::string lv;
          if (!StrTarget(s, lv)) continue;
          return lv + " := " + StrExprBounded(s);
        }
        case 3: {
          std::string lv;
          if (!BoolTarget(s, lv)) continue;
          return lv + " := " + BoolExpr(s, 0);
        }
        case 4:
        case 5: return "Log('" + Tag("i") + "' + IntToStr(" + IntExpr(s) + "))";
        case 6: return "Log('" + Tag("s") + "' + " + StrExpr(s) + ")";
        case 7: return "if " + BoolExpr(s, 0) + " then Log('" + Tag("T") + "') else Log('" + Tag("F") + "')";
        case 8: {
          if (!compound) continue;
          std::string t = "if " + BoolExpr(s, 0) + " then " + Block(s, indent, depth, 3);
          if (r_.Chance(50)) t += " else " + Block(s, indent, depth, 3);
          return t;
        }
        case 9: {
          if (!compound) continue;
          return Case(s, indent, depth);
        }
        case 10: {
          if (!compound || s.loopDepth >= 2) continue;
          return Loop(s, indent, depth);
        }
        case 11: {
          std::string lv;
          if (!StrTarget(s, lv)) continue;
          // Positions and counts from -1 upward reach before the start and past the end of the
          // string, so the limits of Insert and Delete are exercised as well.
          if (r_.Chance(50))
            return "Insert(" + StrAtom(s, 1) + ", " + lv + ", " + std::to_string(r_.Range(-1, 8)) + ")";
          return "Delete(" + lv + ", " + std::to_string(r_.Range(-1, 8)) + ", " + std::to_string(r_.Range(-1, 5)) + ")";
        }
        case 12: {
          std::string lv;
          if (!IntTarget(s, lv)) continue;
          std::string op = r_.Chance(50) ? "Inc(" : "Dec(";
          return op + lv + (r_.Chance(50) ? "" : ", " + std::to_string(r_.Range(0, 40))) + ")";
        }
        case 13: {
          const Var* v = Pick(s, Kind::Set, true);
          if (!v) continue;
          switch (r_.Below(3)) {
            case 0: return "Include(" + v->name + ", " + SetElement(s) + ")";
            case 1: return "Exclude(" + v->name + ", " + SetElement(s) + ")";
            default: return v->name + " := " + SetExpr(s);
          }
        }
        case 14:
        case 15: {
          std::string call;
          if (!Call(s, call)) continue;
          return call;
        }
        case 16: {
          if (!compound) continue;
          return TryExcept(s, indent, depth);
        }
        case 17: {
          if (!compound) continue;
          return TryFinally(s, indent, depth);
        }
        case 18: {
          std::string raise = "RaiseException('r' + " + StrAtom(s, 1) + ")";
          // Unguarded, one ends the program: only now and then.
          if (!s.guarded) return "if " + BoolExpr(s, 0) + " and " + BoolExpr(s, 0) + " then " + raise;
          return r_.Chance(50) ? raise : "if " + BoolExpr(s, 0) + " then " + raise;
        }
        case 19: {
          if (!s.guarded) continue;
          std::string lv;
          if (!IntTarget(s, lv)) continue;
          // May divide by zero: the handler around it catches that. The
          // divisor is a variable, as a constant zero does not compile.
          const Var* d = Pick(s, Kind::Int, false);
          if (!d) continue;
          // The divisor may be any visible integer, a const parameter included, since it is only
          // read. The quotient or remainder is no larger than the left operand, so it needs no
          // reduction here.
          return lv + " := " + IntAtom(s) + (r_.Chance(50) ? " div " : " mod ") + d->name;
        }
        case 20: {
          // A loop must be open in this same routine. The finally test is separate, because a
          // Break there would leave the block although the loop around it is open.
          if (s.loopDepth == 0 || s.inFinally) continue;
          return "if " + BoolExpr(s, 0) + " then " + (r_.Chance(50) ? "Break" : "Continue");
        }
        case 21: {
          if (!s.inRoutine || s.inFinally || !r_.Chance(40)) continue;
          if (s.isFunction && r_.Chance(50))
            return "if " + BoolExpr(s, 0) + " then Exit(" +
                   (s.result == Kind::Str ? StrExprBounded(s) : "(" + IntExpr(s) + ") mod 10007") + ")";
          return "if " + BoolExpr(s, 0) + " then Exit";
        }
        case 25: {
          // Inside with, the record's fields go by their bare names.
          if (!compound) continue;
          const Var* r = Pick(s, Kind::Rec, false);
          if (!r) continue;
          // The name and flag are copied before the list grows: push_back may move the elements of
          // s.vars, and r would then point at freed memory.
          std::string record = r->name;
          bool assignable = r->assignable;
          const size_t mark = s.vars.size();
          s.vars.push_back({"FA", Kind::Int, assignable});
          s.vars.push_back({"FS", Kind::Str, assignable});
          s.vars.push_back({"FB", Kind::Bool, assignable});
          std::string body = Block(s, indent, depth, 3);
          // Drops the three bare field names again. Left in the list, they would be used by later
          // statements outside the with, where they mean nothing.
          s.vars.resize(mark);
          return "with " + record + " do " + body;
        }
        case 27: {
          std::string lv;
          // Countdown gets 0 to 4, so it appends at most the four characters 4321 to the string.
          if (r_.Chance(50) && StrTarget(s, lv)) return "Countdown(Abs(" + IntAtom(s) + ") mod 5, " + lv + ")";
          // Deep always ends in an exception. Outside a try part it would end the run, so four in
          // five of those draws are refused.
          if (!s.guarded && r_.Chance(80)) continue;
          return "Deep(Abs(" + IntAtom(s) + ") mod 4)";
        }
        case 28: {
          // Enumerations: set, stepped within their range, chosen on.
          const Var* e = Pick(s, Kind::Enum, true);
          if (!e) continue;
          switch (r_.Below(4)) {
            case 0: return e->name + " := " + Color();
            case 1: return "if " + e->name + " < cGray then " + e->name + " := Succ(" + e->name + ")";
            case 2: return "if " + e->name + " > cRed then " + e->name + " := Pred(" + e->name + ")";
            default: {
              if (!compound) continue;
              return "case " + e->name + " of\n" + indent + "  cRed: " + Block(s, indent + "  ", depth, 2) + ";\n" +
                     indent + "  cGreen..cBlue: " + Block(s, indent + "  ", depth, 2) + ";\n" + indent + "  else " +
                     Block(s, indent + "  ", depth, 2) + ";\n" + indent + "end";
            }
          }
        }
        case 26: {
          // Routine values: set, copied, tested and called. Only Assigned
          // tests them: Delphi calls a routine value that is compared.
          std::string target = RoutineTarget(s);
          switch (r_.Below(3)) {
            case 0: {
              static const std::vector<std::string> kValues = {"@Twice", "@Negate", "nil"};
              return target + " := " + r_.Pick(kValues);
            }
            case 1: return target + " := " + RoutineTarget(s);
            default:
              return "if Assigned(" + target + ") then Log('" + Tag("p") + "' + IntToStr(" + target + "(" + IntAtom(s) +
                     "))) else Log('" + Tag("n") + "')";
          }
        }
        case 24: {
          // Characters of a string, read and written in place.
          std::string lv;
          if (!StrTarget(s, lv)) continue;
          // The index is text that appears several times in the statement, and each copy is
          // evaluated anew. This works because atoms have no side effects. Both forms lie in 1 to
          // 4, and the Length test in front keeps shorter strings from being indexed past their
          // end.
          std::string k = r_.Chance(60) ? std::to_string(r_.Range(1, 4)) : "1 + Abs(" + IntAtom(s) + ") mod 4";
          if (r_.Chance(50))
            return "if Length(" + lv + ") >= " + k + " then " + lv + "[" + k + "] := Chr(97 + Abs(" + IntAtom(s) +
                   ") mod 26)";
          return "if Length(" + lv + ") >= " + k + " then Log('" + Tag("x") + "' + " + lv + "[" + k +
                 "] + IntToStr(Ord(" + lv + "[" + k + "])))";
        }
        case 22: {
          if (s.inExcept && r_.Chance(30)) return "if " + BoolExpr(s, 0) + " then raise";
          return "Log('" + Tag("a") + "' + " + Aggregate(s) + ")";
        }
        case 23: {
          // Whole-value assignment: records and static arrays copy, dynamic
          // arrays share.
          const Kind kinds[] = {Kind::Rec, Kind::Arr, Kind::DynInt, Kind::Int64};
          Kind k = kinds[r_.Below(4)];
          const Var* to = Pick(s, k, true);
          if (!to) continue;
          if (k == Kind::Int64)
            return to->name + " := " + to->name + " * " + std::to_string(r_.Range(-3, 3)) + " + (" + IntExpr(s) + ")";
          // An array that is a parameter, a global or the owner's is not replaced. The source may
          // be any visible one: each has at least three elements, so the fixed indexes stay valid
          // after the assignment.
          if (k == Kind::DynInt && !to->ownsArray) continue;
          const Var* from = Pick(s, k, false);
          if (!from) continue;
          return to->name + " := " + from->name;
        }
      }
    }
  }

  std::string Case(Scope& s, const std::string& indent, int depth) {
    // A selector cast to Integer: Free Pascal otherwise types it by its
    // operands (Ord(B), a constant) and finds labels beyond that type.
    std::string t = "case Integer(" + IntExpr(s) + ") of\n";
    // Labels only climb from here, so none overlap and the case compiles. With next at -2, a range
    // of three gives (-2)..1; a step of two then makes the next label 3.
    int next = r_.Range(-12, 3);
    int labels = r_.Range(1, 4);
    for (int i = 0; i < labels; ++i) {
      std::string label;
      int parts = r_.Range(1, 2);
      for (int p = 0; p < parts; ++p) {
        if (p) label += ", ";
        int lo = next;
        if (r_.Chance(40)) {
          int hi = lo + r_.Range(1, 6);
          label += Signed(lo) + ".." + Signed(hi);
          next = hi + r_.Range(1, 3);
        } else {
          label += Signed(lo);
          next = lo + r_.Range(1, 3);
        }
      }
      t += indent + "  " + label + ": " + Block(s, indent + "  ", depth, 2) + ";\n";
    }
    if (r_.Chance(50)) t += indent + "  else " + Block(s, indent + "  ", depth, 2) + ";\n";
    return t + indent + "end";
  }

  std::string Loop(Scope& s, const std::string& indent, int depth) {
    // Marks the routine being written, so that Call will not put it inside a loop and multiply the
    // two counts.
    if (s.heavy) *s.heavy = true;
    // The depth before this loop picks the counter: 0 for an outer loop, 1 for one inside it.
    // Loops that follow each other share a counter, nested ones never do.
    int d = s.loopDepth;
    ++s.loopDepth;
    bool inExcept = s.inExcept;
    // Block clears this flag itself, but the repeat loop below calls Statement directly and would
    // otherwise allow a bare raise in its body.
    s.inExcept = false;
    std::string t;
    switch (r_.Below(3)) {
      case 0: {
        const std::string& i = s.forCounters[static_cast<size_t>(d)];
        int from = r_.Range(-2, 3);
        // The end value may lie just beyond the start, as in 2 to 1 or 2 downto 3, so that loops
        // that never run are covered too.
        if (r_.Chance(70)) {
          t = "for " + i + " := " + Signed(from) + " to " + (r_.Chance(70) ? Signed(from + r_.Range(-1, 4))
                                                                            : "Abs(" + IntAtom(s) + ") mod 5") +
              " do " + Block(s, indent, depth, 4);
        } else {
          t = "for " + i + " := " + Signed(from) + " downto " + Signed(from - r_.Range(-1, 4)) + " do " +
              Block(s, indent, depth, 4);
        }
        break;
      }
      case 1: {
        const std::string& w = s.whileCounters[static_cast<size_t>(d)];
        std::string body = Block(s, indent, depth, 4);
        // The count goes first, so that Continue cannot skip it.
        body.insert(6, indent + "  " + w + " := " + w + " + 1;\n");
        // The limit is 0 to 4, and with 0 the body never runs. The counter is reset on each entry,
        // since an earlier or an outer loop may have left it used.
        t = w + " := 0;\n" + indent + "while " + w + " < " + std::to_string(r_.Range(0, 4)) + " do " + body;
        break;
      }
      default: {
        const std::string& w = s.whileCounters[static_cast<size_t>(d)];
        std::string body;
        int n = r_.Range(1, 4);
        for (int i = 0; i < n; ++i) body += indent + "  " + Statement(s, indent + "  ", depth + 1) + ";\n";
        // As in the while loop, the count comes before the body, so a Continue cannot skip it. The
        // extra condition in until can only end the loop sooner: the counter alone stops it after
        // at most four passes.
        t = w + " := 0;\n" + indent + "repeat\n" + indent + "  " + w + " := " + w + " + 1;\n" + body + indent +
            "until (" + w + " >= " + std::to_string(r_.Range(1, 4)) + ")" +
            (r_.Chance(30) ? " or " + BoolExpr(s, 1) : "");
        break;
      }
    }
    --s.loopDepth;
    s.inExcept = inExcept;
    return t;
  }

  std::string TryExcept(Scope& s, const std::string& indent, int depth) {
    bool guarded = s.guarded;
    s.guarded = true;
    std::string body = Block(s, indent, depth, 4);
    // Put back before the handler is written. An exception raised in the handler is not caught by
    // this same try, so there the statement counts as guarded only if another try lies around it.
    s.guarded = guarded;
    bool inExcept = s.inExcept;
    s.inExcept = true;
    // Either form of reading the message: GetExceptionMessage, or the
    // exception named by an on handler.
    const bool named = r_.Chance(30);
    std::string handler = named ? indent + "  on E: Exception do begin\n" + indent + "  Log('" + Tag("e") + "' + E.Message);\n"
                                : indent + "  Log('" + Tag("e") + "' + GetExceptionMessage);\n";
    int n = r_.Range(0, 2);
    // These statements stand right in the handler with inExcept set, which is what lets Statement
    // write a bare raise here.
    for (int i = 0; i < n; ++i) handler += indent + "  " + Statement(s, indent + "  ", depth + 1) + ";\n";
    s.inExcept = inExcept;
    if (named) handler += indent + "  end;\n";
    return "try\n" + indent + "  " + body + ";\n" + indent + "except\n" + handler + indent + "end";
  }

  std::string TryFinally(Scope& s, const std::string& indent, int depth) {
    std::string body = Block(s, indent, depth, 4);
    bool inFinally = s.inFinally;
    bool inExcept = s.inExcept;
    s.inFinally = true;
    s.inExcept = false;
    std::string cleanup = indent + "  Log('" + Tag("f") + "');\n";
    // Depth 3 permits only simple statements, so no loop, try or block ever stands in a finally
    // part.
    if (r_.Chance(50)) cleanup += indent + "  " + Statement(s, indent + "  ", 3) + ";\n";
    s.inFinally = inFinally;
    s.inExcept = inExcept;
    return "try\n" + indent + "  " + body + ";\n" + indent + "finally\n" + cleanup + indent + "end";
  }

  // Returns false when nothing can be called or an argument cannot be supplied; the caller then
  // draws another statement. The pointers gathered here are used only during this call, while
  // neither routine list grows.
  bool Call(Scope& s, std::string& text) {
    std::vector<const Routine*> options;
    for (int i = 0; i < s.callable; ++i) options.push_back(&routines_[static_cast<size_t>(i)]);
    for (int n : s.nested) options.push_back(&nested_[static_cast<size_t>(n)]);
    if (options.empty()) return false;
    const Routine* rt = options[static_cast<size_t>(r_.Below(static_cast<int>(options.size())))];
    // Within a loop only routines free of loops and calls are allowed, which keeps the number of
    // executed statements small.
    if (rt->heavy && s.loopDepth > 0) return false;
    std::string args;
    for (size_t i = 0; i < rt->params.size(); ++i) {
      std::string a;
      if (!Argument(s, rt->params[i], a)) return false;
      args += (i ? ", " : "") + a;
    }
    // Set only once the call is certain to be written, so a refused call does not mark the
    // routine.
    if (s.heavy) *s.heavy = true;
    std::string call = rt->name + (args.empty() ? "" : "(" + args + ")");
    if (rt->isFunction) {
      // A string result is only ever printed: Delphi and Free Pascal may
      // hand the function the target itself as its Result, so a function
      // that raises after setting Result has changed it there; ours assigns
      // only what a call returns.
      const Var* v = rt->result == Kind::Str ? nullptr : Pick(s, rt->result, true);
      if (!v || r_.Chance(20)) {
        text = rt->result == Kind::Str ? "Log('" + Tag("c") + "' + " + call + ")"
                                       : "Log('" + Tag("c") + "' + IntToStr(" + call + "))";
        return true;
      }
      text = v->name + " := " + call;
      return true;
    }
    text = call;
    return true;
  }

  // Var and out parameters need a place that can be assigned, and the others take an expression.
  // Records, arrays and sets are passed by name in either case, so a missing variable of that kind
  // makes the call fail.
  bool Argument(Scope& s, const Param& p, std::string& a) {
    if (p.mode == Mode::Var || p.mode == Mode::Out) {
      switch (p.kind) {
        case Kind::Int: return IntTarget(s, a);
        case Kind::Str: return StrTarget(s, a);
        case Kind::Bool: return BoolTarget(s, a);
        default: {
          const Var* v = Pick(s, p.kind, true);
          if (!v) return false;
          a = v->name;
          return true;
        }
      }
    }
    switch (p.kind) {
      case Kind::Int: a = IntExpr(s); return true;
      case Kind::Str:
        // A const string always goes through Copy, because StrExprBounded may return a bare
        // variable name.
        a = p.mode == Mode::Const ? "Copy(" + StrExpr(s) + ", 1, 24)" : StrExprBounded(s);
        return true;
      case Kind::Bool: a = BoolExpr(s, 0); return true;
      default: {
        const Var* v = Pick(s, p.kind, false);
        if (!v) return false;
        a = v->name;
        return true;
      }
    }
  }

  // --- places ---

  const Var* Pick(const Scope& s, Kind k, bool assign) {
    // Collects the fitting variables and draws one, so each is equally likely. The pointer leads
    // into s.vars and is valid only until that list changes; null means that the scope has none.
    std::vector<const Var*> found;
    for (const Var& v : s.vars)
      if (v.kind == k && (!assign || v.assignable)) found.push_back(&v);
    if (found.empty()) return nullptr;
    return found[static_cast<size_t>(r_.Below(static_cast<int>(found.size())))];
  }

  std::string ArrIndex(Scope& s) {
    if (r_.Chance(60)) return std::to_string(arrLow_ + r_.Below(arrLen_));
    // For low 2 and length 4 this writes 2 + Abs(x) mod 4. In Pascal mod binds before +, so the
    // result lies in 2 to 5.
    return std::to_string(arrLow_) + " + Abs(" + IntAtom(s) + ") mod " + std::to_string(arrLen_);
  }

  std::string DynIndex(Scope& s) {
    // Only 0 to 2, as the longer arrays are not told apart from the shortest ones, which have
    // three elements.
    if (r_.Chance(60)) return std::to_string(r_.Below(3));
    return "Abs(" + IntAtom(s) + ") mod 3";
  }

  bool IntTarget(Scope& s, std::string& lv) {
    // A draw can hit a kind that the scope lacks, so it is tried four times before giving up. On
    // false lv is left as it was and the caller must not use it.
    for (int tries = 0; tries < 4; ++tries) {
      switch (r_.Below(4)) {
        case 0:
        case 1:
          if (const Var* v = Pick(s, Kind::Int, true)) {
            lv = v->name;
            return true;
          }
          break;
        case 2:
          if (const Var* v = Pick(s, Kind::Rec, true)) {
            lv = v->name + ".FA";
            return true;
          }
          break;
        default:
          if (r_.Chance(50)) {
            if (const Var* v = Pick(s, Kind::Arr, true)) {
              lv = v->name + "[" + ArrIndex(s) + "]";
              return true;
            }
          } else if (const Var* v = Pick(s, Kind::DynInt, false)) {
            // Writing an element does not replace the array, so ownsArray plays no part here and
            // borrowed arrays may be written too.
            lv = v->name + "[" + DynIndex(s) + "]";
            return true;
          }
          break;
      }
    }
    return false;
  }

  bool StrTarget(Scope& s, std::string& lv) {
    for (int tries = 0; tries < 4; ++tries) {
      switch (r_.Below(3)) {
        case 0:
          if (const Var* v = Pick(s, Kind::Str, true)) {
            lv = v->name;
            return true;
          }
          break;
        case 1:
          if (const Var* v = Pick(s, Kind::Rec, true)) {
            lv = v->name + ".FS";
            return true;
          }
          break;
        default:
          if (const Var* v = Pick(s, Kind::DynStr, false)) {
            lv = v->name + "[" + DynIndex(s) + "]";
            return true;
          }
          break;
      }
    }
    return false;
  }

  std::string Color() {
    static const std::vector<std::string> kColors = {"cRed", "cGreen", "cBlue", "cGray"};
    return r_.Pick(kColors);
  }

  std::string RoutineTarget(Scope& s) {
    // Yields a place that can be both assigned and read. It never fails, unlike the other target
    // methods.
    if (r_.Chance(50)) {
      if (const Var* v = Pick(s, Kind::Rec, true)) return v->name + ".FP";
    }
    return "GP";
  }

  bool BoolTarget(Scope& s, std::string& lv) {
    // The draw may pass over the Booleans, so false means only that this attempt found no place,
    // not that the scope has none.
    if (r_.Chance(50)) {
      if (const Var* v = Pick(s, Kind::Bool, true)) {
        lv = v->name;
        return true;
      }
    }
    if (const Var* v = Pick(s, Kind::Rec, true)) {
      lv = v->name + ".FB";
      return true;
    }
    return false;
  }

  // --- expressions ---

  // Each Log names itself, so a differing line points at its statement.
  std::string Tag(const char* kind) { return kind + std::to_string(++logs_) + ":"; }

  // Negative numbers get parentheses, as Pascal does not accept a sign directly after another
  // operator: 5 * (-3) and not 5 * -3.
  static std::string Signed(int v) { return v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v); }
  std::string Lit(int lo, int hi) { return Signed(r_.Range(lo, hi)); }

  std::string IntAtom(Scope& s) {
    // A break means that the scope has no such variable, and another draw follows. The two literal
    // cases always succeed, so this ends even in an empty scope.
    for (;;) {
      switch (r_.Below(12)) {
        case 0: return Lit(-20, 20);
        case 1: return Lit(-1000, 1000);
        case 2:
        case 3:
          if (const Var* v = Pick(s, Kind::Int, false)) return v->name;
          break;
        case 4:
          if (const Var* v = Pick(s, Kind::Rec, false)) return v->name + ".FA";
          break;
        case 5:
          if (const Var* v = Pick(s, Kind::Arr, false)) {
            if (r_.Chance(20)) return (r_.Chance(50) ? "Low(" : "High(") + v->name + ")";
            return v->name + "[" + ArrIndex(s) + "]";
          }
          break;
        case 6:
          if (const Var* v = Pick(s, Kind::DynInt, false)) {
            if (r_.Chance(30)) return "GetArrayLength(" + v->name + ")";
            return v->name + "[" + DynIndex(s) + "]";
          }
          break;
        case 7: return "Length(" + StrAtom(s, 1) + ")";
        // A one-character constant is a Char to Free Pascal, which then
        // cannot choose between its Pos overloads.
        case 8: return "Pos(" + StrAtom(s, 1) + ", " + StrAtom(s, 1) + " + '')";
        // Nine characters at most: Free Pascal wraps a number beyond Integer
        // where Delphi, and we, give the default.
        case 9: return "(StrToIntDef(Copy(" + StrAtom(s, 1) + ", 1, 9), -1) mod 1000)";
        case 10:
          // The argument is 0 to 7, so the recursion goes at most seven calls deep and the largest
          // product is 5040.
          if (r_.Chance(20)) return "Fact(Abs(" + IntAtom(s) + ") mod 8)";
          if (r_.Chance(50)) return (r_.Chance(50) ? "Succ(" : "Pred(") + IntAtom(s) + ")";
          return "Abs(" + Lit(-50, 50) + ")";
        case 11:
          if (r_.Chance(30)) {
            if (const Var* v = Pick(s, Kind::Enum, false)) return "Integer(Ord(" + v->name + "))";
          }
          if (const Var* v = Pick(s, Kind::DynStr, false)) return "Length(" + v->name + "[" + DynIndex(s) + "])";
          // Free Pascal makes Ord of a Boolean unsigned, so 0 - Ord(True)
          // would be 2^64 - 1 there.
          return "Integer(Ord(" + BoolExpr(s, 2) + "))";
      }
    }
  }

  // Gives a divisor that cannot be zero, for use outside a try. The computed form runs from 1 to
  // 7: for -20 it is 20 mod 7 + 1, which is 7.
  std::string NonZero(Scope& s) {
    if (r_.Chance(50)) {
      int v = r_.Range(1, 9);
      return Signed(r_.Chance(30) ? -v : v);
    }
    return "(Abs(" + IntAtom(s) + ") mod 7 + 1)";
  }

  std::string IntTerm(Scope& s) {
    switch (r_.Below(6)) {
      case 0: return "(" + IntAtom(s) + " * " + IntAtom(s) + ")";
      case 1: return "(" + IntAtom(s) + " div " + NonZero(s) + ")";
      case 2: return "(" + IntAtom(s) + " mod " + NonZero(s) + ")";
      case 3: return "(-" + IntAtom(s) + ")";
      default: return IntAtom(s);
    }
  }

  std::string IntExpr(Scope& s) {
    std::string e = IntTerm(s);
    int n = r_.Range(0, 2);
    for (int i = 0; i < n; ++i) e += (r_.Chance(50) ? " + " : " - ") + IntTerm(s);
    return e;
  }

  std::string StrLiteral() {
    static const std::vector<std::string> kLiterals = {"''",   "'a'",   "'xy'", "'Hello'", "'it''s'", "'A b'",
                                                       "'12'", "' 7'",  "'-3'", "'$1F'",   "'12a'",   "'abc'",
                                                       "'+4'", "'0x10'", "'-'", "'  '"};
    return r_.Pick(kLiterals);
  }

  std::string StrAtom(Scope& s, int depth) {
    for (;;) {
      // With depth above zero only literals and plain variables remain. The calls further down ask
      // for their own string operands that way, so Copy or Format never holds another string
      // function.
      switch (r_.Below(depth > 0 ? 5 : 11)) {
        case 0: return StrLiteral();
        case 1:
        case 2:
          if (const Var* v = Pick(s, Kind::Str, false)) return v->name;
          break;
        case 3:
          if (const Var* v = Pick(s, Kind::Rec, false)) return v->name + ".FS";
          break;
        case 4:
          if (const Var* v = Pick(s, Kind::DynStr, false)) return v->name + "[" + DynIndex(s) + "]";
          break;
        case 5: return "IntToStr(" + IntAtom(s) + ")";
        case 6:
          // "+ ''" makes a one-character constant a string: Free Pascal
          // folds Copy of a Char constant otherwise than at run time.
          return "Copy(" + StrAtom(s, 1) + " + '', " + std::to_string(r_.Range(-1, 6)) + ", " +
                 std::to_string(r_.Range(-1, 6)) + ")";
        case 7: return (r_.Chance(50) ? "UpperCase(" : "LowerCase(") + StrAtom(s, 1) + ")";
        case 8:
          return "StringOfChar(" + std::string(r_.Chance(50) ? "'*'" : "'z'") + ", " + std::to_string(r_.Range(-1, 4)) +
                 ")";
        // The sum is 65 to 90, the capital letters. The empty string in front makes the result a
        // string and not a Char.
        case 9: return "('' + Chr(65 + Abs(" + IntAtom(s) + ") mod 26))";
        case 10: return Format(s);
      }
    }
  }

  // Builds the format and its argument list side by side, so the two always agree in number and
  // type.
  std::string Format(Scope& s) {
    static const std::vector<std::string> kSpecs = {"%d", "%5d", "%-5d", "%.3d", "%x", "%s", "%6s", "%-4s", "%%"};
    std::string fmt, args;
    int n = r_.Range(1, 3);
    for (int i = 0; i < n; ++i) {
      const std::string& spec = r_.Pick(kSpecs);
      fmt += spec + (r_.Chance(50) ? "|" : "");
      // A doubled percent sign takes no argument. If only such parts are drawn, the list stays
      // empty.
      if (spec == "%%") continue;
      if (!args.empty()) args += ", ";
      if (spec == "%x") args += "Abs(" + IntAtom(s) + ")";
      else if (spec.back() == 'd') args += IntAtom(s);
      else args += StrAtom(s, 1);
    }
    return "Format('" + fmt + "', [" + args + "])";
  }

  std::string StrExpr(Scope& s) {
    std::string e = StrAtom(s, 0);
    int n = r_.Range(0, 2);
    for (int i = 0; i < n; ++i) e += " + " + StrAtom(s, 0);
    return e;
  }

  // A string that cannot grow without bound however often it is assigned.
  std::string StrExprBounded(Scope& s) {
    // The first form copies one existing value and so is no longer than that value. The second is
    // cut to 24 characters, however many parts were joined.
    if (r_.Chance(30)) return StrAtom(s, 1);
    return "Copy(" + StrExpr(s) + ", 1, 24)";
  }

  std::string SetElement(Scope& s) {
    if (r_.Chance(60)) return std::to_string(r_.Range(0, 31));
    return "Abs(" + IntAtom(s) + ") mod 32";
  }

  // Ascending and disjoint: Free Pascal refuses a repeated element.
  std::string SetLiteral() {
    std::string t = "[";
    int n = r_.Range(0, 3);
    int next = r_.Range(0, 12);
    // Stops early once the next element would pass 31, the top of TSet. With next at 30 and a
    // range of five, hi is cut to 31 and 30..31 is written; the next start is then at least 32.
    for (int i = 0; i < n && next <= 31; ++i) {
      if (i) t += ", ";
      t += std::to_string(next);
      int hi = next;
      if (r_.Chance(30)) {
        hi = std::min(31, next + r_.Range(1, 5));
        t += ".." + std::to_string(hi);
      }
      next = hi + r_.Range(1, 6);
    }
    return t + "]";
  }

  std::string SetExpr(Scope& s) {
    const Var* v = Pick(s, Kind::Set, false);
    std::string base = v ? v->name : SetLiteral();
    static const char* const kOps[] = {" + ", " - ", " * "};
    return base + kOps[r_.Below(3)] + SetLiteral();
  }

  // Compound results come in parentheses, as Pascal binds not, and, or more tightly than
  // comparisons. Without them A < B and C would be read as A < (B and C).
  std::string BoolExpr(Scope& s, int depth) {
    static const char* const kCmp[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    for (;;) {
      // From depth 2 on only comparisons, variables and set tests are drawn, so not, and, or
      // cannot nest further. IntAtom starts at 2 for the same reason.
      switch (r_.Below(depth > 1 ? 4 : 9)) {
        case 0: return "(" + IntExpr(s) + kCmp[r_.Below(6)] + IntExpr(s) + ")";
        case 1: return "(" + StrAtom(s, 0) + kCmp[r_.Below(6)] + StrAtom(s, 0) + ")";
        case 2:
          if (const Var* v = Pick(s, Kind::Bool, false)) return v->name;
          if (const Var* v = Pick(s, Kind::Rec, false)) return v->name + ".FB";
          break;
        case 3:
          if (const Var* v = Pick(s, Kind::Set, false)) return "(" + SetElement(s) + " in " + v->name + ")";
          return "(" + SetElement(s) + " in " + SetLiteral() + ")";
        case 4: return "(not " + BoolExpr(s, depth + 1) + ")";
        case 5: return "(" + BoolExpr(s, depth + 1) + " and " + BoolExpr(s, depth + 1) + ")";
        case 6: return "(" + BoolExpr(s, depth + 1) + " or " + BoolExpr(s, depth + 1) + ")";
        case 7: return r_.Chance(50) ? "True" : "False";
        case 8:
          if (const Var* v = Pick(s, Kind::Set, false)) return "(" + v->name + " = " + SetLiteral() + ")";
          break;
      }
    }
  }

  // The text of a record, static array, dynamic array or set.
  std::string Aggregate(Scope& s) {
    const Kind kinds[] = {Kind::Rec, Kind::Arr, Kind::DynInt, Kind::DynStr, Kind::Set, Kind::Int64};
    // A kind missing from the scope costs one try. After six the caller gets a fixed dash, so this
    // method always yields a string.
    for (int tries = 0; tries < 6; ++tries) {
      Kind k = kinds[r_.Below(6)];
      const Var* v = Pick(s, k, false);
      if (!v) continue;
      switch (k) {
        case Kind::Rec: return "IntToStr(" + v->name + ".FA) + " + v->name + ".FS + IntToStr(Ord(" + v->name + ".FB))";
        case Kind::Arr: {
          std::string t;
          for (int i = 0; i < arrLen_; ++i)
            t += (i ? " + ',' + " : "") + std::string("IntToStr(") + v->name + "[" + std::to_string(arrLow_ + i) + "])";
          return t;
        }
        case Kind::DynInt:
          // Prints the length and the elements 0 and 2, which exist in every array because the
          // least length is three.
          return "IntToStr(GetArrayLength(" + v->name + ")) + ':' + IntToStr(" + v->name + "[0]) + ',' + IntToStr(" +
                 v->name + "[2])";
        case Kind::DynStr: return "IntToStr(GetArrayLength(" + v->name + ")) + ':' + " + v->name + "[1]";
        case Kind::Set: {
          std::string t = "''";
          // Tests a few members, both ends of the range among them, and adds 1 or 0 for each. The
          // set [3, 31] prints as 01001. The empty string at the start lets each part begin with a
          // plus.
          for (int e : {0, 3, 7, 12, 31}) t += " + IntToStr(Ord(" + std::to_string(e) + " in " + v->name + "))";
          return t;
        }
        default: return "IntToStr(" + v->name + ")";
      }
    }
    return "'-'";
  }

  Random r_;
  std::string out_;
  int arrLow_ = 1, arrLen_ = 3;
  // Counts over the whole program, so no two Log statements carry the same number, even in
  // different routines.
  int logs_ = 0;
  std::vector<Var> globals_;
  std::vector<Routine> routines_;
  // Holds the nested routines of all owners together. Scopes keep indexes into it, so entries must
  // not be removed or reordered.
  std::vector<Routine> nested_;
};

}  // namespace

// Each call starts a new Generator, so nothing carries over from one program to the next.
std::string GenerateProgram(uint64_t seed) { return Generator(seed).Program(); }
