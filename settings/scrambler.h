// The password scrambler: a text becomes a printable string of two-digit
// hexadecimal fields under a key, and such a string becomes the text again.
// The stored "password" value depends on this format, so it must not change.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace torvane {

inline constexpr const char* kDefaultScramblerKey = "WREXO";
inline constexpr const char* kDefaultFallbackKey = "zupral";

// Counters of the format are 16-bit signed: no text or key may be longer.
inline constexpr int kMaxScramblerLength = 32766;
// The longest text whose scrambled form (2 + 2n characters) can still be
// unscrambled.
inline constexpr int kMaxScrambledTextLength = (kMaxScramblerLength - 2) / 2;

// The pseudo-random generator the scrambler draws its seed from.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual void reseedFromClock() = 0;
    // A number r with 0 <= r < 1.
    virtual double draw() = 0;
};

class ClockRandomSource final : public RandomSource {
  public:
    void reseedFromClock() override;
    double draw() override;

  private:
    std::mt19937_64 engine_;
};

// ((r * 10000 rounded half to even) mod 255) + 1: a seed from 1 to 255.
int seedFromDraw(double r);

// The scrambling itself, on Windows-1252 codes (one byte per character).
// `key` must not be empty. Both raise error 6 (overflow) for a text or key
// longer than kMaxScramblerLength.
std::string scrambleCodes(std::string_view key, std::string_view text, int seed);
std::string unscrambleCodes(std::string_view key, std::string_view scrambled);

class Scrambler {
  public:
    explicit Scrambler(RandomSource& random, std::string fallbackKey = kDefaultFallbackKey);

    // action "E" scrambles `text`, "D" unscrambles it; any other action
    // (letter case counts) gives an empty string. Texts are UTF-8; their
    // characters are taken by their Windows-1252 codes, and one the code
    // page lacks is taken as '?'. A key that is empty or blanks only is
    // replaced by the fallback key.
    std::string Crypt(std::string_view action, std::string_view key, std::string_view text);

    const std::string& fallbackKey() const { return fallbackKey_; }
    // A blank fallback key would leave nothing to scramble with; the
    // default then stands in.
    void setFallbackKey(std::string key);

  private:
    std::string effectiveKey(std::string_view key) const;

    RandomSource& random_;
    std::string fallbackKey_;
};

bool isBlank(std::string_view text);

}  // namespace torvane
