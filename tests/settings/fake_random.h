// A generator that hands out the draws a test scripted, so seeds are known.
#pragma once

#include <deque>
#include <stdexcept>

#include "settings/scrambler.h"

namespace torvane::testing {

class ScriptedRandom final : public RandomSource {
  public:
    ScriptedRandom(std::initializer_list<double> draws = {}) : draws_(draws) {}
    void push(double r) { draws_.push_back(r); }
    void reseedFromClock() override { ++reseeds; }
    double draw() override {
        if (draws_.empty()) throw std::logic_error("no scripted draw left");
        double r = draws_.front();
        draws_.pop_front();
        return r;
    }
    int reseeds = 0;

  private:
    std::deque<double> draws_;
};

// Draws that give a wanted seed: seedFromDraw(drawForSeed(s)) == s.
inline double drawForSeed(int seed) {
    return (seed - 1) / 10000.0;
}

}  // namespace torvane::testing
