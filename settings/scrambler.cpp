/*
 * Turns text into hexadecimal fields under a key and back again. Scrambler::Crypt chooses the key,
 * converts key and text from UTF-8 to Windows-1252 and passes the bytes to scrambleCodes or
 * unscrambleCodes. The first field carries the seed, and each later field depends on the one
 * before it as well as on the key, so both directions must walk the fields in the same order. The
 * random source matters for scrambling alone, since unscrambling reads the seed from the text.
 */
#include "settings/scrambler.h"

#include <chrono>
#include <cmath>

#include "database/raised_error.h"
#include "text/windows1252.h"

namespace torvane {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// `doing` is "scramble" or "unscramble", `what` is "key" or "text".
void checkLength(std::string_view doing, std::string_view what, size_t length) {
    // Checked before lengths are narrowed to int16_t, which they would otherwise overflow.
    if (length > static_cast<size_t>(kMaxScramblerLength)) {
        throw kOverflow.error("Overflow: cannot " + std::string(doing) + ": the " +
                              std::string(what) + " is " + std::to_string(length) +
                              " characters long; at most " + std::to_string(kMaxScramblerLength) +
                              " are possible.");
    }
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Leading hexadecimal digits as a number; none reads as 0.
int16_t readHex(std::string_view digits) {
    // Callers pass at most two digits, so the value stays within 255.
    int16_t value = 0;
    for (char c : digits) {
        int d = hexDigitValue(c);
        if (d < 0) break;
        value = static_cast<int16_t>(value * 16 + d);
    }
    return value;
}

// Key positions run 1..length and start again at 1.
int16_t nextKeyPosition(int16_t i, int16_t keyLength) {
    // With a key of length 3, a start at 0 gives 1, 2, 3, 1 and so on.
    return i < keyLength ? static_cast<int16_t>(i + 1) : int16_t{1};
}

int16_t codeAt(std::string_view codes, int16_t position) {
    // Going through unsigned char keeps codes above 127 from turning negative.
    return static_cast<unsigned char>(codes[static_cast<size_t>(position - 1)]);
}

}  // namespace

void ClockRandomSource::reseedFromClock() {
    auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    engine_.seed(static_cast<std::mt19937_64::result_type>(ticks));
}

double ClockRandomSource::draw() {
    return std::generate_canonical<double, 53>(engine_);
}

// Rounds by hand so that a tie goes to the even number: 2.5 becomes 2 and 3.5 becomes 4. A draw of
// 0.5 gives 5000, whose remainder modulo 255 is 155, so the seed is 156.
int seedFromDraw(double r) {
    double scaled = r * 10000.0;
    double whole = std::floor(scaled);
    double fraction = scaled - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int>(static_cast<long>(whole) % 255) + 1;
}

// Example with key "K" (75), text "A" (65) and seed 156: the seed is written as 9C, (65 + 156) %
// 255 is 221, and 221 xor 75 is 150, so the result is "9C96".
std::string scrambleCodes(std::string_view key, std::string_view text, int seed) {
    checkLength("scramble", "key", key.size());
    checkLength("scramble", "text", text.size());
    const auto keyLength = static_cast<int16_t>(key.size());

    std::string out;
    out.reserve(2 + 2 * text.size());
    out += kHexDigits[(seed >> 4) & 0xF];
    out += kHexDigits[seed & 0xF];

    int16_t carried = static_cast<int16_t>(seed);
    int16_t i = 0;
    for (char c : text) {
        auto v = static_cast<int16_t>((static_cast<unsigned char>(c) + carried) % 255);
        i = nextKeyPosition(i, keyLength);
        v = static_cast<int16_t>(v ^ codeAt(key, i));
        // A value below 16 is padded with a blank, not a zero: 7 is written as " 7". The xor of
        // two byte values stays within 255, so two places are enough.
        out += v >= 16 ? kHexDigits[v >> 4] : ' ';
        out += kHexDigits[v & 0xF];
        // Carries the scrambled value, which the reverse direction can read from the field itself.
        carried = v;
    }
    return out;
}

std::string unscrambleCodes(std::string_view key, std::string_view scrambled) {
    checkLength("unscramble", "key", key.size());
    checkLength("unscramble", "text", scrambled.size());
    const auto keyLength = static_cast<int16_t>(key.size());

    // An empty input reads as seed 0 and gives an empty text.
    int16_t carried = readHex(scrambled.substr(0, 2));
    std::string out;
    int16_t i = 0;
    for (size_t pos = 2; pos < scrambled.size(); pos += 2) {
        // Dropping the padding blank lets " 7" read as 7; an odd last character is read as a
        // one-digit field.
        std::string digits;
        for (char c : scrambled.substr(pos, 2))
            if (c != ' ') digits += c;
        int16_t s = readHex(digits);
        i = nextKeyPosition(i, keyLength);
        // Undoes the xor, then the sum: "9C96" under "K" gives 150 xor 75 = 221, and 221 - 156 =
        // 65. When the sum had wrapped, as with 10 after 200, 255 + 10 - 200 gives 65 too.
        auto t = static_cast<int16_t>(codeAt(key, i) ^ s);
        // Codes 0 and 255 fall together modulo 255; "<=" settles which returns.
        int16_t code = t <= carried ? static_cast<int16_t>(255 + t - carried)
                                    : static_cast<int16_t>(t - carried);
        out += static_cast<char>(static_cast<unsigned char>(code));
        carried = s;
    }
    return out;
}

// Only the space counts as blank, so a tab makes a key; an empty text is blank.
bool isBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Goes through the setter so that a blank argument is replaced here too.
Scrambler::Scrambler(RandomSource& random, std::string fallbackKey) : random_(random) {
    setFallbackKey(std::move(fallbackKey));
}

void Scrambler::setFallbackKey(std::string key) {
    fallbackKey_ = isBlank(key) ? std::string(kDefaultFallbackKey) : std::move(key);
}

std::string Scrambler::effectiveKey(std::string_view key) const {
    return text::utf8ToWindows1252(isBlank(key) ? std::string_view(fallbackKey_) : key);
}

std::string Scrambler::Crypt(std::string_view action, std::string_view key, std::string_view text) {
    if (action == "E") {
        std::string keyCodes = effectiveKey(key);
        std::string textCodes = text::utf8ToWindows1252(text);
        // Reseeding for every call means the same text can give different results, each of which
        // unscrambles with the same key.
        random_.reseedFromClock();
        return scrambleCodes(keyCodes, textCodes, seedFromDraw(random_.draw()));
    }
    if (action == "D") {
        return text::windows1252ToUtf8(
            unscrambleCodes(effectiveKey(key), text::utf8ToWindows1252(text)));
    }
    return {};
}

}  // namespace torvane
