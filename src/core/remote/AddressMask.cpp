// AddressMask.cpp: wildcard matching and mask building for addresses.
#include "remote/AddressMask.h"

#include <cstddef>
#include <vector>

#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

bool SameLetter(char a, char b) { return AsciiLower(a) == AsciiLower(b); }

// The usual glob: "*" any run, also at the end of the text. Greedy, backing up
// to the last star on a mismatch, so each star restarts the rest of the mask at
// most once per text position.
bool GlobMatch(std::string_view mask, std::string_view text) {
    std::size_t m = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = m++;
            starText = t;
        } else if (m < mask.size() && (mask[m] == '?' || SameLetter(mask[m], text[t]))) {
            ++m;
            ++t;
        } else if (star != std::string_view::npos) {
            m = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

bool WildMatch(std::string_view mask, std::string_view text) {
    // A star only takes the end of the text when it is the mask's last
    // character; a run of two or more stars at the end therefore needs at least
    // one character of text for the star before the last.
    std::size_t trailingStars = 0;
    while (trailingStars < mask.size() && mask[mask.size() - 1 - trailingStars] == '*') ++trailingStars;
    if (trailingStars < 2) return GlobMatch(mask, text);
    if (text.empty()) return false;
    return GlobMatch(mask.substr(0, mask.size() - 1), text.substr(0, text.size() - 1));
}

bool MaskMatch(std::string_view a, std::string_view b) {
    // Table of results per (position in a, position in b), filled from the
    // ends backwards one row of a at a time. A star of b tries every rest of a
    // from the current position (the column's running OR), a star of a every
    // rest of b (the suffix OR of the row below); a star that is the last
    // character of its side takes whatever the other side has left.
    const std::size_t width = b.size() + 1;
    std::vector<char> below(width, 0);        // row i + 1
    std::vector<char> belowSuffix(width, 0);  // OR of row i + 1 over [j, b.size())
    std::vector<char> row(width, 0);
    std::vector<char> columnOr(width, 0);  // OR of rows [i, a.size()) per column
    for (std::size_t i = a.size() + 1; i-- > 0;) {
        for (std::size_t j = width; j-- > 0;) {
            const bool aStar = i < a.size() && a[i] == '*';
            const bool bStar = j < b.size() && b[j] == '*';
            bool match = false;
            if (i < a.size() && j < b.size() && !aStar && !bStar) {
                match = (a[i] == '?' || b[j] == '?' || SameLetter(a[i], b[j])) && below[j + 1];
            } else {
                if (bStar) match = j + 1 == b.size() || columnOr[j + 1];
                if (!match && aStar) match = i + 1 == a.size() || belowSuffix[j];
                if (!match) match = i == a.size() && j == b.size();
            }
            row[j] = match;
            if (i < a.size()) columnOr[j] = columnOr[j] || match;
        }
        below.swap(row);
        char suffix = 0;  // belowSuffix's last slot (past b) stays 0
        for (std::size_t j = b.size(); j-- > 0;) {
            suffix = suffix || below[j];
            belowSuffix[j] = suffix;
        }
    }
    return below[0];
}

std::string MaskDomain(std::string_view host) {
    bool letters = false;
    for (const char c : host) letters = letters || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'z');
    if (!letters) {
        const std::size_t dot = host.rfind('.');
        if (dot == std::string_view::npos) return std::string(host);
        return std::string(host.substr(0, dot)) + ".*";
    }
    const std::size_t dot = host.find('.');
    if (dot == std::string_view::npos) return std::string(host);
    return "*" + std::string(host.substr(dot));
}

std::optional<std::string> BuildMask(std::string_view address, int type) {
    const std::size_t bang = address.find('!');
    if (bang == std::string_view::npos) return std::nullopt;
    const std::size_t at = address.find('@', bang + 1);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view nick = address.substr(0, bang);
    std::string_view user = address.substr(bang + 1, at - bang - 1);
    const std::string_view host = address.substr(at + 1);
    if (!user.empty() && user.front() == '~') user.remove_prefix(1);
    if (type != 2 && type != 4 && user.size() > 9) user = user.substr(user.size() - 9);
    const std::string u(user);
    switch (type) {
        case 1:
            return "*!*" + u + "@" + std::string(host);
        case 2:
            return "*!*@" + std::string(host);
        case 3:
            return "*!*" + u + "@" + MaskDomain(host);
        case 4:
            return "*!*@" + MaskDomain(host);
        default:
            return std::string(nick) + "!*" + u + "@" + std::string(host);
    }
}

}  // namespace zolv
