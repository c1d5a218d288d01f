#include "tools/rc/emit.h"

#include <cstdio>
#include <sstream>

namespace rc {

namespace {

// A C++ string literal for any bytes: printable ASCII as it is, the rest as octal escapes (which
// end after three digits, so no following character can extend them). Long data is split into
// adjacent literals, one line each.
std::string Literal(const std::string& bytes, std::size_t perLine = 0) {
    std::string out = "\"";
    std::size_t column = 0;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
            out += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", b);
            out += escape;
        }
        if (perLine && ++column == perLine) {
            out += "\"\n    \"";
            column = 0;
        }
    }
    return out + "\"";
}

std::string Text(const std::string& text, bool present) {
    return present ? Literal(text) : "nullptr";
}

std::string NameCode(const ResourceName& name) {
    return name.IsName() ? "{0, " + Literal(name.name) + "}" : "{" + std::to_string(name.id) + "u, nullptr}";
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08Xu", value);
    return text;
}

}  // namespace

std::string EmitCpp(const Script& script, const std::string& scriptName) {
    std::ostringstream out;
    out << "// Resources compiled from " << scriptName << " by tools/rc. Generated: do not edit.\n"
        << "#include \"platform/resource_format.h\"\n\n"
        << "namespace {\n\n";

    out << "constexpr resfmt::StringEntry kStrings[] = {\n";
    for (const auto& [id, entry] : script.strings)
        out << "    {" << id << "u, " << entry.text.size() << "u, " << Literal(entry.text) << "},\n";
    if (script.strings.empty()) out << "    {0u, 0u, nullptr},\n";
    out << "};\n\n";

    for (std::size_t d = 0; d < script.dialogs.size(); ++d) {
        const Dialog& dialog = script.dialogs[d];
        out << "constexpr resfmt::ControlEntry kControls" << d << "[] = {\n";
        for (const Control& c : dialog.controls) {
            out << "    {" << Literal(c.className) << ", " << Text(c.text, !c.textIsOrdinal) << ", "
                << c.textId << "u, " << c.id << ", " << Hex(c.style) << ", " << Hex(c.exStyle) << ", "
                << c.helpId << "u, " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << "},\n";
        }
        if (dialog.controls.empty()) out << "    {nullptr, nullptr, 0u, 0, 0u, 0u, 0u, 0, 0, 0, 0},\n";
        out << "};\n\n";
    }
    out << "constexpr resfmt::DialogEntry kDialogs[] = {\n";
    for (std::size_t d = 0; d < script.dialogs.size(); ++d) {
        const Dialog& g = script.dialogs[d];
        out << "    {" << NameCode(g.name) << ", " << (g.extended ? 1 : 0) << "u, " << Hex(g.style) << ", "
            << Hex(g.exStyle) << ", " << g.helpId << "u, " << g.x << ", " << g.y << ", " << g.cx << ", "
            << g.cy << ", " << Text(g.caption, g.hasCaption) << ", " << NameCode(g.menu) << ", "
            << Text(g.className, !g.className.empty()) << ", " << Text(g.fontName, g.hasFont) << ", "
            << g.pointSize << ", " << g.weight << ", " << static_cast<int>(g.italic) << ", "
            << static_cast<int>(g.charset) << ", " << g.controls.size() << "u, kControls" << d << "},\n";
    }
    if (script.dialogs.empty())
        out << "    {{0u, nullptr}, 0u, 0u, 0u, 0u, 0, 0, 0, 0, nullptr, {0u, nullptr}, nullptr, nullptr, 0, "
               "0, 0, 0, 0u, nullptr},\n";
    out << "};\n\n";

    for (std::size_t i = 0; i < script.data.size(); ++i)
        out << "constexpr char kBytes" << i << "[] =\n    " << Literal(script.data[i].bytes, 96) << ";\n\n";
    out << "constexpr resfmt::DataEntry kData[] = {\n";
    for (std::size_t i = 0; i < script.data.size(); ++i) {
        const DataResource& r = script.data[i];
        out << "    {" << NameCode(r.type) << ", " << NameCode(r.name) << ", " << r.kind << "u, " << r.width
            << "u, " << r.height << "u, " << r.count << "u, " << r.bytes.size() << "u, kBytes" << i << "},\n";
    }
    if (script.data.empty()) out << "    {{0u, nullptr}, {0u, nullptr}, 0u, 0u, 0u, 0u, 0u, nullptr},\n";
    out << "};\n\n"
        << "}  // namespace\n\n"
        << "extern \"C\" __attribute__((visibility(\"default\"), used)) constinit const resfmt::Table "
           "halvo_resources = {\n"
        << "    resfmt::kMagic, resfmt::kVersion,\n"
        << "    " << script.strings.size() << "u, kStrings,\n"
        << "    " << script.dialogs.size() << "u, kDialogs,\n"
        << "    " << script.data.size() << "u, kData,\n"
        << "};\n";
    return out.str();
}

std::string DepfileText(const std::string& target, const Script& script) {
    auto escape = [](const std::string& path) {
        std::string out;
        for (char c : path) {
            if (c == ' ' || c == '#') out += '\\';
            if (c == '$') out += '$';
            out += c;
        }
        return out;
    };
    std::string text = escape(target) + ":";
    for (const std::string& file : script.files) text += " \\\n  " + escape(file);
    return text + "\n";
}

}  // namespace rc
