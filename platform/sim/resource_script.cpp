// A reader for the part of the resource-script language that the programs use: #define lines, STRINGTABLE,
// ACCELERATORS, ICON, and DIALOG/DIALOGEX with their controls. The programs' own scripts are the input, so
// the simulated handheld shows exactly what the resource compiler builds into the Windows programs.
#include <cctype>
#include <cstdlib>

#include "platform/sim/resource_script.h"

namespace sim::detail {

namespace {

// Turns resource-script text into a ResourceSet in passes: ReadResourceScript strips the comments
// and takes out the #define lines, Tokenize cuts the rest into tokens, and a Reader walks these by
// recursive descent and fills the set. Symbols stay text until an expression uses them; then a
// nested Reader evaluates their value. The passes share one list of problems, and reading goes on
// after a problem is noted. Line breaks are carried through the passes because the line numbers in
// the problems are counted from them. ControlKindOf then sorts the controls by class name and
// style bits.
constexpr std::uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsGroup = 0x00020000;
constexpr std::uint32_t kWsTabStop = 0x00010000, kWsBorder = 0x00800000, kWsCaption = 0x00C00000;
constexpr std::uint32_t kWsPopup = 0x80000000, kWsSysMenu = 0x00080000, kDsSetFont = 0x40;

// A Number also keeps its digits in text, without the suffix, for messages. The line is where the
// token starts, so for a string that spans lines it is that of the opening quote.
struct Token {
  enum Kind { Ident, Number, String, Punct, End } kind = End;
  std::string text;
  long long number = 0;
  int line = 0;
};

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Drops comments (outside strings), keeping the line breaks so that line numbers stay right.
std::string StripComments(const std::string& in) {
  std::string out;
  bool inString = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    // A doubled quote ends the string and opens it again at the next character, so the // in
    // "a""//b" is still seen as string text and kept.
    if (inString) {
      out += c;
      if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
    } else if (c == '/' && i + 1 < in.size() && in[i + 1] == '/') {
      while (i < in.size() && in[i] != '\n') ++i;
      if (i < in.size()) out += '\n';
    } else if (c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
      i += 2;
      while (i + 1 < in.size() && !(in[i] == '*' && in[i + 1] == '/')) {
        if (in[i] == '\n') out += '\n';
        ++i;
      }
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Also drops the \r that files with Windows line ends leave before the line break. Text made of
// blanks alone gives an empty string.
std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<Token> Tokenize(const std::string& text, int firstLine, std::vector<std::string>* problems) {
  std::vector<Token> tokens;
  int line = firstLine;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '"') {
      Token t{Token::String, "", 0, line};
      ++i;
      while (i < text.size()) {
        // The doubled quote has to be tested before the single one, which would end the string:
        // "a""b" gives a"b as one token.
        if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          t.text += '"';
          i += 2;
        } else if (text[i] == '"') {
          ++i;
          break;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
          char e = text[i + 1];
          t.text += e == 'n'   ? '\n'
                    : e == 't' ? '\t'
                    : e == 'r' ? '\r'
                    : e == 'a' ? '\b'
                    : e == '0' ? '\0'
                               : e;
          i += 2;
        } else {
          if (text[i] == '\n') ++line;
          t.text += text[i++];
        }
      }
      tokens.push_back(t);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t b = i;
      while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
      std::string digits = text.substr(b, i - b);
      // The suffix is cut off because strtoll would stop at it and the number would count as bad.
      // L and U are not hexadecimal digits, so 0x10L loses nothing but its suffix and gives 16.
      while (!digits.empty() &&
             (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' || digits.back() == 'u')) {
        digits.pop_back();
      }
      char* end = nullptr;
      // Base 0 lets the prefix choose the base: 0x10 is 16, 010 is 8, 10 is 10. For 12ab the
      // problem is noted and the token keeps 12, the part that could be read. A minus sign is a
      // token of its own, applied in Term.
      long long value = std::strtoll(digits.c_str(), &end, 0);
      if (!end || *end != 0) problems->push_back("line " + std::to_string(line) + ": bad number " + digits);
      tokens.push_back(Token{Token::Number, digits, value, line});
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t b = i;
      while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
      tokens.push_back(Token{Token::Ident, text.substr(b, i - b), 0, line});
    } else {
      tokens.push_back(Token{Token::Punct, std::string(1, c), 0, line});
      ++i;
    }
  }
  // The closing End token lets Peek look at the current token without a bounds check, even for
  // empty text.
  tokens.push_back(Token{Token::End, "", 0, line});
  return tokens;
}

// A cursor over the tokens. A method starts at the first unread token and leaves the cursor on the
// first one that is not its own. Problem does not move the cursor, so after a failed read the same
// token may still be waiting.
class Reader {
 public:
  Reader(std::vector<Token> tokens, const std::map<std::string, std::string>& defines,
         std::vector<std::string>* problems, int depth = 0)
      : tokens_(std::move(tokens)), defines_(defines), problems_(problems), depth_(depth) {}

  void Script(ResourceSet* out) {
    while (Peek().kind != Token::End) {
      std::size_t before = pos_;
      Statement(out);
      if (pos_ == before) Next();  // never stall on a token nobody reads
    }
  }

  // The operators have equal rank and are taken from left to right: 1 | 2 + 4 is (1 | 2) + 4,
  // which gives 7. Grouping needs parentheses, which Term reads.
  long long Expression() {
    long long value = Term();
    for (;;) {
      if (IsPunct("|")) {
        Next();
        value |= Term();
      } else if (IsPunct("+")) {
        Next();
        value += Term();
      } else if (IsPunct("-")) {
        Next();
        value -= Term();
      } else {
        return value;
      }
    }
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  // Returns the token it steps over. On the End token it stays put, so reading too far yields End
  // again instead of running off the vector.
  const Token& Next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool IsPunct(const char* p) const { return Peek().kind == Token::Punct && Peek().text == p; }
  // Folds the token but not w, so w must be given in upper case. Symbols are looked up by Symbol
  // without folding, so their case counts.
  bool IsWord(const char* w) const { return Peek().kind == Token::Ident && Upper(Peek().text) == w; }

  void Problem(const std::string& what) {
    problems_->push_back("line " + std::to_string(Peek().line) + ": " + what);
  }

  // A missing comma is accepted without a problem. The comma still matters before a sign: 10, -5
  // is two numbers, while 10 -5 is read by Expression as the single number 5.
  void Comma() {
    if (IsPunct(",")) Next();
  }

  bool OptionalComma() {
    if (!IsPunct(",")) return false;
    Next();
    return true;
  }

  // On failure nothing is consumed and the callers drop the resource they were reading; Script
  // then carries on from the same token.
  bool Begin() {
    if (IsWord("BEGIN") || IsPunct("{")) {
      Next();
      return true;
    }
    Problem("BEGIN expected, found '" + Peek().text + "'");
    return false;
  }

  // Consumes the closing token when it is there. The end of the text is reported but also counts
  // as an end, so the loops of the callers stop and what they gathered is still stored.
  bool AtEnd() {
    if (IsWord("END") || IsPunct("}")) {
      Next();
      return true;
    }
    if (Peek().kind == Token::End) {
      Problem("END missing");
      return true;
    }
    return false;
  }

  // Counts nested blocks so that an inner END does not stop it: for BEGIN BEGIN END END the depth
  // goes 1, 2, 1, 0, and the cursor ends up behind the last END.
  void SkipBlock() {
    int depth = 0;
    while (Peek().kind != Token::End) {
      if (IsWord("BEGIN") || IsPunct("{")) {
        ++depth;
      } else if (IsWord("END") || IsPunct("}")) {
        if (--depth <= 0) {
          Next();
          return;
        }
      }
      Next();
    }
  }

  long long Symbol(const std::string& name) {
    auto it = defines_.find(name);
    if (it == defines_.end()) {
      Problem("unknown symbol " + name);
      return 0;
    }
    // Each nested reader is one level deeper, so a symbol defined through itself ends here with a
    // problem and the value 0 instead of recursing without end.
    if (depth_ > 16) {
      Problem("symbol " + name + " refers to itself");
      return 0;
    }
    // The value is evaluated as a unit, not pasted into the text: with N defined as 2+1, 5-N is 5
    // - 3 = 2. Problems in it carry the line the reader has reached, not the line of the #define.
    Reader inner(Tokenize(it->second, Peek().line, problems_), defines_, problems_, depth_ + 1);
    return inner.Expression();
  }

  long long Term() {
    const Token& t = Peek();
    if (t.kind == Token::Number) {
      Next();
      return t.number;
    }
    if (t.kind == Token::Ident) {
      std::string name = t.text;
      Next();
      return Symbol(name);
    }
    if (IsPunct("-")) {
      Next();
      return -Term();
    }
    // The complement is taken in 64 bits and cut down by the caller's cast: ~1 is -2 here and
    // becomes 0xFFFFFFFE as a 32-bit style.
    if (IsPunct("~")) {
      Next();
      return ~Term();
    }
    if (IsPunct("(")) {
      Next();
      long long v = Expression();
      if (IsPunct(")")) Next();
      return v;
    }
    Problem("a number was expected, found '" + t.text + "'");
    return 0;
  }

  // A style: bits joined with |, where NOT takes bits away from the statement's defaults.
  std::uint32_t Style(std::uint32_t defaults) {
    std::uint32_t set = 0, clear = 0;
    for (;;) {
      bool negate = false;
      if (IsWord("NOT")) {
        Next();
        negate = true;
      }
      // Term and not Expression, which would take the | itself and hand a following NOT to Symbol
      // as an unknown name.
      auto bits = static_cast<std::uint32_t>(Term());
      (negate ? clear : set) |= bits;
      if (!IsPunct("|")) break;
      Next();
    }
    // Clearing comes last, so a NOT wins wherever it stands. With defaults 0x50000000, the style
    // NOT 0x10000000 | 0x00800000 gives 0x40800000.
    return (defaults | set) & ~clear;
  }

  std::u16string String() {
    if (Peek().kind != Token::String) {
      Problem("a string was expected, found '" + Peek().text + "'");
      return std::u16string();
    }
    return Widen(Next().text);
  }

  static bool IsLoadOption(const std::string& upper) {
    return upper == "DISCARDABLE" || upper == "MOVEABLE" || upper == "PURE" || upper == "IMPURE" ||
           upper == "PRELOAD" || upper == "LOADONCALL" || upper == "FIXED" || upper == "SHARED" ||
           upper == "NONSHARED";
  }

  void SkipLoadOptions() {
    while (Peek().kind == Token::Ident && IsLoadOption(Upper(Peek().text))) Next();
  }

  void Statement(ResourceSet* out) {
    if (IsWord("STRINGTABLE")) {
      Next();
      StringTable(out);
      return;
    }
    if (IsWord("LANGUAGE")) {
      Next();
      Expression();
      Comma();
      Expression();
      return;
    }
    auto id = static_cast<std::uint32_t>(Expression());
    if (Peek().kind != Token::Ident) {
      Problem("a resource type was expected, found '" + Peek().text + "'");
      return;
    }
    std::string type = Upper(Next().text);
    SkipLoadOptions();
    if (type == "ICON") {
      // The file name is read to move past it and is not kept; the set records just that the icon
      // id exists.
      String();
      out->icons.insert(id);
    } else if (type == "ACCELERATORS") {
      Accelerators(id, out);
    } else if (type == "DIALOG" || type == "DIALOGEX") {
      Dialog(id, type == "DIALOGEX", out);
    } else {
      Problem("resources of type " + type + " are not read by the simulator");
      // The contents are skipped so that the next statement starts at its own id: either a single
      // file name or a whole block, including nested ones.
      if (Peek().kind == Token::String) {
        Next();
      } else {
        while (Peek().kind != Token::End && !IsWord("BEGIN") && !IsPunct("{")) Next();
        SkipBlock();
      }
    }
  }

  void StringTable(ResourceSet* out) {
    SkipLoadOptions();
    if (!Begin()) return;
    while (!AtEnd()) {
      auto id = static_cast<std::uint32_t>(Expression());
      Comma();
      out->strings[id] = String();
    }
  }

  void Accelerators(std::uint32_t id, ResourceSet* out) {
    std::vector<Accelerator> table;
    if (!Begin()) return;
    while (!AtEnd()) {
      Accelerator a;
      std::string keyText;
      bool isString = Peek().kind == Token::String;
      if (isString) {
        keyText = Next().text;
      } else {
        a.key = static_cast<std::uint32_t>(Expression());
      }
      Comma();
      a.command = static_cast<std::uint32_t>(Expression());
      while (OptionalComma()) {
        std::string flag = Upper(Peek().text);
        Next();
        if (flag == "VIRTKEY") a.virtKey = true;
        if (flag == "CONTROL") a.control = true;
        if (flag == "SHIFT") a.shift = true;
        if (flag == "ALT") a.alt = true;
      }
      // A quoted key is either a plain character, kept in the case it is written, or a caret and a
      // letter for a control code: "a" gives 97, and "^c" gives 'C' & 0x1F, 0x43 & 0x1F = 3.
      if (isString) {
        if (keyText.size() == 2 && keyText[0] == '^') {
          a.key = static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(keyText[1])) & 0x1F);
        } else if (keyText.size() == 1) {
          a.key = static_cast<std::uint32_t>(static_cast<unsigned char>(keyText[0]));
        } else {
          Problem("accelerator key \"" + keyText + "\" is not one character");
        }
      }
      table.push_back(a);
    }
    out->accelerators[id] = table;
  }

  void Dialog(std::uint32_t id, bool extended, ResourceSet* out) {
    DialogTemplate t;
    t.x = static_cast<std::int32_t>(Expression());
    Comma();
    t.y = static_cast<std::int32_t>(Expression());
    Comma();
    t.width = static_cast<std::int32_t>(Expression());
    Comma();
    t.height = static_cast<std::int32_t>(Expression());
    if (extended && OptionalComma()) Expression();  // help id
    bool styled = false;
    // These bits hold for a dialog without a STYLE line. A STYLE line replaces them altogether,
    // since Style starts from 0 there.
    t.style = kWsPopup | kWsBorder | kWsSysMenu;
    for (;;) {
      if (IsWord("STYLE")) {
        Next();
        t.style = Style(0);
        styled = true;
      } else if (IsWord("EXSTYLE")) {
        Next();
        t.exStyle = Style(0);
      } else if (IsWord("CAPTION")) {
        Next();
        t.caption = String();
        // A caption brings its title bar along only while the style is still the default; a style
        // already written out is left as the script gave it.
        if (!styled) t.style |= kWsCaption;
      } else if (IsWord("FONT")) {
        Next();
        t.fontSize = static_cast<int>(Expression());
        Comma();
        t.fontName = String();
        while (OptionalComma()) Expression();  // weight, italic, character set
        t.style |= kDsSetFont;
      } else if (IsWord("MENU") || IsWord("CLASS")) {
        Next();
        // Steps over the value as one token, whether it is a string, a number or a symbol; it is
        // not kept.
        Next();
      } else if (IsWord("LANGUAGE")) {
        Next();
        Expression();
        Comma();
        Expression();
      } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
        Next();
        Expression();
      } else {
        break;
      }
    }
    if (!Begin()) return;
    while (!AtEnd()) {
      std::size_t before = pos_;
      Control(&t);
      // Control may report a problem without consuming anything, for instance on a stray number,
      // and the loop would then see that token forever.
      if (pos_ == before) Next();
    }
    out->dialogs[id] = t;
  }

  // A control's first field: its text, or the id of the icon it shows.
  void TextOrIcon(ControlTemplate* c) {
    if (Peek().kind == Token::String) {
      c->text = String();
    } else {
      c->iconId = static_cast<std::uint32_t>(Expression());
    }
  }

  // Reads "x, y, width, height" into the control.
  void Rect(ControlTemplate* c) {
    c->x = static_cast<std::int32_t>(Expression());
    Comma();
    c->y = static_cast<std::int32_t>(Expression());
    Comma();
    c->width = static_cast<std::int32_t>(Expression());
    Comma();
    c->height = static_cast<std::int32_t>(Expression());
  }

  // The trailing ", style [, extended style]" of a control statement.
  void TrailingStyles(ControlTemplate* c, std::uint32_t defaults) {
    c->style = defaults;
    // The defaults are the base for the written style, not a fallback beside it. An EDITTEXT
    // starts with 0x50810000, and NOT 0x00800000 takes the border off it, leaving 0x50010000.
    if (OptionalComma()) c->style = Style(defaults);
    if (OptionalComma()) c->exStyle = Style(0);
    while (OptionalComma()) Expression();
  }

  void Control(DialogTemplate* t) {
    if (Peek().kind != Token::Ident) {
      Problem("a control statement was expected, found '" + Peek().text + "'");
      return;
    }
    std::string kind = Upper(Next().text);
    ControlTemplate c;
    const std::uint32_t base = kWsChild | kWsVisible;
    // The generic statement names its class and has the style before the rectangle, unlike the
    // others. Its defaults are just child and visible, so a tab stop has to be written out.
    if (kind == "CONTROL") {
      TextOrIcon(&c);
      Comma();
      c.id = static_cast<int>(Expression());
      Comma();
      c.className = Peek().kind == Token::String ? String() : Widen(Next().text);
      Comma();
      c.style = Style(base);
      Comma();
      Rect(&c);
      if (OptionalComma()) c.exStyle = Style(0);
      while (OptionalComma()) Expression();
    } else if (kind == "EDITTEXT") {
      c.className = u"EDIT";
      c.id = static_cast<int>(Expression());
      Comma();
      Rect(&c);
      TrailingStyles(&c, base | kWsBorder | kWsTabStop);
    } else if (kind == "ICON") {
      c.className = u"STATIC";
      TextOrIcon(&c);
      Comma();
      c.id = static_cast<int>(Expression());
      Comma();
      c.x = static_cast<std::int32_t>(Expression());
      Comma();
      c.y = static_cast<std::int32_t>(Expression());
      if (OptionalComma()) c.width = static_cast<std::int32_t>(Expression());
      if (OptionalComma()) c.height = static_cast<std::int32_t>(Expression());
      // The low bits 0x3 make ControlKindOf return Icon for this STATIC, unless the script changes
      // them.
      TrailingStyles(&c, base | 0x3);
    } else {
      // These statements share one order of fields: text, id, rectangle, styles. The branches
      // differ in class and default style.
      std::uint32_t defaults = 0;
      if (kind == "LTEXT") {
        c.className = u"STATIC";
        defaults = base | kWsGroup;
      } else if (kind == "RTEXT") {
        c.className = u"STATIC";
        defaults = base | kWsGroup | 0x2;
      } else if (kind == "CTEXT") {
        c.className = u"STATIC";
        defaults = base | kWsGroup | 0x1;
      } else if (kind == "AUTOCHECKBOX") {
        c.className = u"BUTTON";
        defaults = base | kWsTabStop | 0x3;
      } else if (kind == "CHECKBOX") {
        c.className = u"BUTTON";
        defaults = base | kWsTabStop | 0x2;
      } else if (kind == "PUSHBUTTON") {
        c.className = u"BUTTON";
        defaults = base | kWsTabStop;
      } else if (kind == "DEFPUSHBUTTON") {
        c.className = u"BUTTON";
        defaults = base | kWsTabStop | 0x1;
      } else if (kind == "GROUPBOX") {
        c.className = u"BUTTON";
        defaults = base | 0x7;
      } else {
        Problem("control statement " + kind + " is not read by the simulator");
        // The token before the cursor is the keyword just consumed. The rest of its line goes with
        // it, so its fields are not taken for further control statements.
        int line = tokens_[pos_ - 1].line;
        while (Peek().kind != Token::End && Peek().line == line) Next();
        return;
      }
      c.text = String();
      Comma();
      c.id = static_cast<int>(Expression());
      Comma();
      Rect(&c);
      TrailingStyles(&c, defaults);
    }
    // Has to wait until the style is complete, because the kind of a BUTTON or STATIC depends on
    // bits the script can set or clear.
    c.kind = ControlKindOf(c.className, c.style);
    t->controls.push_back(c);
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  // Held by reference, so the map must outlive the reader. Nested readers use the same map and the
  // same problem list.
  const std::map<std::string, std::string>& defines_;
  std::vector<std::string>* problems_;
  int depth_;
};

}  // namespace

sim::ControlKind ControlKindOf(const std::u16string& className, std::uint32_t style) {
  if (SameText(className, u"BUTTON")) {
    // The low four bits tell the button types apart: an AUTOCHECKBOX has 0x50010003, and & 0xF
    // leaves 3, a check box. A GROUPBOX has 7 and falls to Other.
    switch (style & 0xF) {
      case 0x0:
      case 0x1:
        return ControlKind::Button;
      case 0x2:
      case 0x3:
      case 0x5:
      case 0x6:
        return ControlKind::CheckBox;
      default:
        return ControlKind::Other;
    }
  }
  if (SameText(className, u"STATIC")) return (style & 0x1F) == 0x3 ? ControlKind::Icon : ControlKind::Label;
  if (SameText(className, u"EDIT")) return ControlKind::Edit;
  if (SameText(className, u"msctls_trackbar32")) return ControlKind::Trackbar;
  return ControlKind::None;
}

ResourceSet ReadResourceScript(const std::string& text, std::vector<std::string>* problems) {
  std::string clean = StripComments(text);
  std::map<std::string, std::string> defines;
  std::string body;
  std::size_t start = 0;
  // With <= a last line without a line break is handled like the rest, and empty text makes one
  // pass with an empty line.
  while (start <= clean.size()) {
    std::size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    std::string line = clean.substr(start, end - start);
    std::string trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] == '#') {
      std::string directive = Trim(trimmed.substr(1));
      if (directive.rfind("define", 0) == 0) {
        std::string rest = Trim(directive.substr(6));
        std::size_t space = rest.find_first_of(" \t");
        std::string name = rest.substr(0, space);
        std::string value = space == std::string::npos ? std::string() : Trim(rest.substr(space));
        // A later #define of a name replaces the earlier one. The map is complete before the
        // Reader starts, so a symbol may be used above its definition.
        defines[name] = value;
      }
      line.clear();  // other directives (#include, #pragma, #if) do not matter here
    }
    // A directive line is emptied but its line break stays, so the tokens after it keep their line
    // numbers.
    body += line;
    body += '\n';
    start = end + 1;
  }
  ResourceSet out;
  Reader reader(Tokenize(body, 1, problems), defines, problems);
  reader.Script(&out);
  return out;
}

}  // namespace sim::detail
