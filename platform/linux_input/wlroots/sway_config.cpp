#include "platform/linux_input/wlroots/sway_config.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ws::linux_input {
namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Modifier names with their aliases, and the key, in one comparable form.
struct Combination {
    std::set<std::string> modifiers;
    std::string key;
    bool operator==(const Combination&) const = default;
};

Combination combinationOf(std::string_view text) {
    static const std::map<std::string, std::string> aliases = {
        {"control", "ctrl"}, {"mod1", "alt"}, {"mod4", "super"}};
    Combination result;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        // A trailing '+' is the key itself ("Ctrl++" would be Ctrl with plus).
        if (plus == std::string_view::npos || plus + 1 == text.size()) {
            parts.push_back(lower(text.substr(start)));
            break;
        }
        parts.push_back(lower(text.substr(start, plus - start)));
        start = plus + 1;
    }
    result.key = parts.back();
    parts.pop_back();
    for (const std::string& part : parts) {
        auto alias = aliases.find(part);
        result.modifiers.insert(alias == aliases.end() ? part : alias->second);
    }
    return result;
}

// Words of a line; quotes group words and are dropped.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    char quote = 0;
    bool inWord = false;
    for (char c : line) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                word += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Lines with their continuations ("\" at the end) joined.
std::vector<std::string> linesOf(std::string_view config) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t start = 0;
    while (start <= config.size()) {
        std::size_t end = config.find('\n', start);
        if (end == std::string_view::npos) end = config.size();
        std::string_view line = config.substr(start, end - start);
        if (!line.empty() && line.back() == '\\') {
            current += line.substr(0, line.size() - 1);
        } else {
            current += line;
            lines.push_back(current);
            current.clear();
        }
        start = end + 1;
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

std::string expand(std::string line, const std::map<std::string, std::string>& variables) {
    // Longest names first, so that $mod does not eat the start of $modkey.
    std::vector<std::pair<std::string, std::string>> byLength(variables.begin(), variables.end());
    std::sort(byLength.begin(), byLength.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [name, value] : byLength) {
        for (std::size_t at = line.find(name); at != std::string::npos;
             at = line.find(name, at + value.size())) {
            line.replace(at, name.size(), value);
        }
    }
    return line;
}

}  // namespace

bool swayConfigBinds(std::string_view config, std::string_view combination) {
    const Combination wanted = combinationOf(combination);
    std::map<std::string, std::string> variables;
    enum class Block { Bindings, Other };
    std::vector<Block> blocks;
    for (const std::string& raw : linesOf(config)) {
        std::vector<std::string> words = wordsOf(raw);
        if (words.empty() || words[0][0] == '#') continue;
        if (words[0] == "}") {
            if (!blocks.empty()) blocks.pop_back();
            continue;
        }
        if (words[0] == "set" && words.size() >= 3 && words[1][0] == '$') {
            std::string value = words[2];
            for (std::size_t i = 3; i < words.size(); ++i) value += " " + words[i];
            variables[words[1]] = expand(value, variables);
            continue;
        }
        words = wordsOf(expand(raw, variables));
        const bool opensBlock = words.back() == "{";
        const bool topLevel = blocks.empty();
        const bool inBindings =
            !blocks.empty() && blocks.back() == Block::Bindings && blocks.size() == 1;
        std::size_t at = 0;
        const bool bindsym = words[0] == "bindsym";
        if (topLevel && bindsym) ++at;
        if (opensBlock) {
            blocks.push_back(topLevel && bindsym ? Block::Bindings : Block::Other);
            continue;
        }
        if (!(topLevel && bindsym) && !inBindings) continue;
        while (at < words.size() && words[at].rfind("--", 0) == 0) ++at;
        if (at < words.size() && combinationOf(words[at]) == wanted) return true;
    }
    return false;
}

}  // namespace ws::linux_input
