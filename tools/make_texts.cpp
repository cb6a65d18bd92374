// Writes the C++ source of the program's texts in Shift-JIS: every text of
// src/system/texts.def, converted from UTF-8 with iconv(3) "CP932" while the
// program is built. A text that does not convert stops the build.
//
// Usage: make_texts OUTPUT.cpp
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef QEV_VERSION
#error "QEV_VERSION must give the program's version"
#endif

namespace {

struct Source {
    const char* name;
    const char* utf8;
};

const Source kTexts[] = {
#define QEV_TEXT(name, text) {#name, text},
#include "system/texts.def"
#undef QEV_TEXT
};

bool toShiftJis(const char* utf8, std::string* out) {
    iconv_t cd = ::iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = utf8;
    out->assign(in.size() * 2 + 8, '\0');
    char* source = in.data();
    std::size_t left = in.size();
    char* target = out->data();
    std::size_t room = out->size();
    bool ok = ::iconv(cd, &source, &left, &target, &room) != static_cast<std::size_t>(-1) && left == 0;
    ::iconv_close(cd);
    out->resize(out->size() - room);
    return ok;
}

// A C++ string literal of the bytes: printable ASCII as it is, the rest in hex.
std::string literal(const std::string& bytes) {
    std::string text = "\"";
    bool hexBefore = false;
    for (unsigned char c : bytes) {
        bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?' && !(hexBefore && hexDigit)) {
            text.push_back(static_cast<char>(c));
            hexBefore = false;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            text += escape;
            hexBefore = true;
        }
    }
    return text + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_texts OUTPUT.cpp\n");
        return 2;
    }
    std::string source =
        "// Made by tools/make_texts from src/system/texts.def: the Shift-JIS bytes of every text.\n"
        "#include \"system/messages.h\"\n\nnamespace qev::text {\n\n";
    for (const Source& text : kTexts) {
        std::string bytes;
        if (!toShiftJis(text.utf8, &bytes)) {
            std::fprintf(stderr, "make_texts: %s does not convert to Shift-JIS: %s\n", text.name, std::strerror(errno));
            return 1;
        }
        source += "extern const SjisText " + std::string(text.name) + " = {" + literal(bytes) + ", " +
                  std::to_string(bytes.size()) + "};\n";
    }
    source += "\n}  // namespace qev::text\n";
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr || std::fwrite(source.data(), 1, source.size(), file) != source.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "make_texts: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
