#pragma once

#include <cstdint>

// SplitMix64: small, fast and the same on every compiler and standard library, so a seed names
// one tank exactly. The standard distributions are avoided for that reason too.
class DemoRandom {
public:
    explicit DemoRandom(uint64_t seed) : m_state(seed) {}

    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }

    // Uniform integer in [low, high].
    uint32_t Integer(uint32_t low, uint32_t high) {
        const uint64_t span = static_cast<uint64_t>(high) - low + 1;
        return low + static_cast<uint32_t>(Next() % span);
    }

    // Approximately normal with mean 0 and deviation 1 (sum of four uniforms), bounded by
    // ±2√3, from a single draw and with plain arithmetic only.
    double Noise() {
        const uint64_t bits = Next();
        double sum = 0;
        for (int part = 0; part < 4; ++part) {
            sum += static_cast<double>((bits >> (16 * part)) & 0xFFFF) * (1.0 / 65536.0);
        }
        return (sum - 2.0) * 1.7320508075688772;
    }

private:
    uint64_t m_state;
};

// A generator for one purpose of one block, independent of every other purpose's draws.
inline DemoRandom DemoRandomFor(uint64_t seed, uint64_t block, uint64_t purpose) {
    DemoRandom mixer(seed ^ (block * 0xD1B54A32D192ED03ull) ^ (purpose * 0x8CB92BA72F3D8DD7ull));
    return DemoRandom(mixer.Next());
}
