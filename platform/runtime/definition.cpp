#include "platform/runtime/definition.h"

#include <cerrno>
#include <cstdlib>
#include <set>

namespace rt {
namespace {

bool isLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// Splits one line into tokens. Double-byte characters are taken whole, so a
// trail byte that happens to be a backslash or quote is never a delimiter.
std::optional<std::vector<std::string>> tokenize(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        unsigned char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '#' && tokens.empty()) {
            break;
        } else if (c == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                unsigned char d = line[i];
                if (isLeadByte(d) && i + 1 < line.size()) {
                    text += line.substr(i, 2);
                    i += 2;
                } else if (d == '"') {
                    ++i;
                    closed = true;
                    break;
                } else if (d == '\\' && i + 1 < line.size()) {
                    char e = line[i + 1];
                    if (e == 'r')
                        text += '\r';
                    else if (e == 'n')
                        text += '\n';
                    else if (e == '"' || e == '\\')
                        text += e;
                    else
                        return std::nullopt;
                    i += 2;
                } else {
                    text += static_cast<char>(d);
                    ++i;
                }
            }
            if (!closed) return std::nullopt;
            tokens.push_back("\"" + text);  // the mark tells texts from words
        } else {
            std::string word;
            while (i < line.size()) {
                unsigned char d = line[i];
                if (d == ' ' || d == '\t' || d == '"') break;
                if (isLeadByte(d) && i + 1 < line.size()) {
                    word += line.substr(i, 2);
                    i += 2;
                } else {
                    word += static_cast<char>(d);
                    ++i;
                }
            }
            tokens.push_back(word);
        }
    }
    return tokens;
}

bool isText(const std::string& token) {
    return !token.empty() && token[0] == '"';
}

std::optional<long long> number(const std::string& token) {
    if (token.empty() || isText(token)) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(token.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

std::optional<int> intNumber(const std::string& token) {
    auto value = number(token);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<ws::Colour> colour(const std::string& token) {
    if (token == "buttonface") return ws::kDefaultColour;
    auto value = number(token);
    if (!value || *value < 0 || *value > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<ws::Colour>(*value);
}

std::optional<UnitKind> unitKind(const std::string& name) {
    static const std::pair<const char*, UnitKind> kinds[] = {
        {"窗口", UnitKind::Window}, {"分组框", UnitKind::GroupBox}, {"标签", UnitKind::Label},
        {"按钮", UnitKind::Button}, {"组合框", UnitKind::ComboBox}, {"时钟", UnitKind::Timer},
    };
    for (const auto& [kindName, kind] : kinds)
        if (name == kindName && kind != UnitKind::Window) return kind;
    return std::nullopt;
}

bool readRect(const std::vector<std::string>& t, int& left, int& top, int& width, int& height) {
    if (t.size() != 5) return false;
    auto l = intNumber(t[1]), tp = intNumber(t[2]), w = intNumber(t[3]), h = intNumber(t[4]);
    if (!l || !tp || !w || !h || *w < 0 || *h < 0) return false;
    left = *l, top = *tp, width = *w, height = *h;
    return true;
}

bool readEvent(const std::vector<std::string>& t, std::map<int, std::string>& events) {
    if (t.size() != 3 || isText(t[2])) return false;
    auto index = intNumber(t[1]);
    if (!index || *index < 0) return false;
    return events.emplace(*index, t[2]).second;
}

bool readWindowField(const std::vector<std::string>& t, WindowDefinition& w) {
    const std::string& key = t[0];
    if (key == "title" && t.size() == 2 && isText(t[1])) {
        w.title = t[1].substr(1);
        return true;
    }
    if (key == "rect") return readRect(t, w.left, w.top, w.width, w.height);
    if (key == "background" && t.size() == 2) {
        auto c = colour(t[1]);
        if (c) w.backColour = *c;
        return c.has_value();
    }
    if (key == "on") return readEvent(t, w.events);
    return false;
}

bool readUnitField(const std::vector<std::string>& t, UnitDefinition& u) {
    const std::string& key = t[0];
    auto flag = [&](bool& field, bool value) {
        if (t.size() != 1) return false;
        field = value;
        return true;
    };
    auto integer = [&](int& field) {
        auto v = t.size() == 2 ? intNumber(t[1]) : std::nullopt;
        if (v) field = *v;
        return v.has_value();
    };
    auto colourField = [&](ws::Colour& field) {
        auto c = t.size() == 2 ? colour(t[1]) : std::nullopt;
        if (c) field = *c;
        return c.has_value();
    };
    if (key == "container" && t.size() == 2 && !isText(t[1])) {
        u.container = t[1] == "window" ? "" : t[1];
        return true;
    }
    if (key == "rect") return readRect(t, u.left, u.top, u.width, u.height);
    if (key == "hidden") return flag(u.shown, false);
    if (key == "tabstop") return flag(u.tabStop, true);
    if (key == "wrap") return flag(u.wordWrap, true);
    if (key == "raised") return flag(u.raised, true);
    if (key == "default") return flag(u.defaultButton, true);
    if (key == "taborder") return integer(u.tabOrder);
    if (key == "select") return integer(u.selection);
    if (key == "interval") return integer(u.interval);
    if (key == "color") return colourField(u.textColour);
    if (key == "background") return colourField(u.backColour);
    if (key == "caption" && t.size() == 2 && isText(t[1])) {
        u.caption = t[1].substr(1);
        return true;
    }
    if (key == "font" && t.size() == 3 && isText(t[2])) {
        auto px = intNumber(t[1]);
        if (!px || *px <= 0) return false;
        u.fontPixels = *px;
        u.fontFace = t[2].substr(1);
        return true;
    }
    if (key == "items" && t.size() >= 2) {
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (!isText(t[i])) return false;
            u.items.push_back(t[i].substr(1));
        }
        return true;
    }
    if (key == "on") return readEvent(t, u.events);
    return false;
}

bool containersValid(const WindowDefinition& w) {
    std::set<std::string> names, groupBoxes;
    for (const auto& u : w.units) {
        if (!names.insert(u.name).second) return false;
        if (u.kind == UnitKind::GroupBox) groupBoxes.insert(u.name);
    }
    for (const auto& u : w.units) {
        if (u.container.empty()) continue;
        if (!groupBoxes.count(u.container) || u.container == u.name) return false;
    }
    // Every chain of containers must reach the window.
    for (const auto& u : w.units) {
        std::string at = u.container;
        for (std::size_t steps = 0; !at.empty(); ++steps) {
            if (steps > w.units.size()) return false;
            for (const auto& c : w.units)
                if (c.name == at) {
                    at = c.container;
                    break;
                }
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<WindowDefinition>> parseDefinitions(Bytes text) {
    if (text.data == nullptr) return std::nullopt;
    std::string all(reinterpret_cast<const char*>(text.data), text.size);
    // Names, numbers and texts are used as C strings, which a NUL would cut short.
    if (all.find('\0') != std::string::npos) return std::nullopt;
    std::vector<WindowDefinition> windows;
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto tokens = tokenize(line);
        if (!tokens) return std::nullopt;
        if (tokens->empty()) continue;
        const auto& t = *tokens;
        if (t[0] == "window") {
            auto id = t.size() == 2 ? number(t[1]) : std::nullopt;
            if (!id || *id < INT32_MIN || *id > 0xFFFFFFFFLL) return std::nullopt;
            windows.emplace_back();
            windows.back().id = static_cast<std::int32_t>(static_cast<std::uint32_t>(*id));
        } else if (windows.empty()) {
            return std::nullopt;
        } else if (t[0] == "unit") {
            if (t.size() != 3 || isText(t[1]) || t[1] == "window") return std::nullopt;
            auto kind = unitKind(t[2]);
            if (!kind) return std::nullopt;
            UnitDefinition unit;
            unit.name = t[1];
            unit.kind = *kind;
            windows.back().units.push_back(unit);
        } else if (windows.back().units.empty()) {
            if (!readWindowField(t, windows.back())) return std::nullopt;
        } else if (!readUnitField(t, windows.back().units.back())) {
            return std::nullopt;
        }
        if (end == all.size()) break;
    }
    if (windows.empty()) return std::nullopt;
    std::set<std::int32_t> ids;
    for (const auto& w : windows)
        if (!ids.insert(w.id).second || !containersValid(w)) return std::nullopt;
    return windows;
}

}  // namespace rt
