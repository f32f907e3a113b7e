/*
 * Produces the synthetic samples: spike templates per unit, built once from random draws, and
 * continuous signals made of three table-driven sine oscillators plus noise. Both take fresh noise
 * from a generator the caller passes for every sample, so the caller's call order fixes the
 * output.
 */
#include "DemoSignals.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int SineTableBits = 12;

// Built once, on first use, with 4096 entries covering one full sine cycle.
const std::array<double, 1u << SineTableBits>& SineTable() {
    static const auto table = [] {
        std::array<double, 1u << SineTableBits> values{};
        for (size_t i = 0; i < values.size(); ++i) {
            values[i] = std::sin(2 * std::numbers::pi * static_cast<double>(i) /
                                 static_cast<double>(values.size()));
        }
        return values;
    }();
    return table;
}

// Trough and after-hyperpolarisation of an extracellular spike, in samples at 24.4 kHz.
constexpr double TroughAt = 9.0;
constexpr double ReboundAt = 15.0;

} // namespace

SpikeShapes::SpikeShapes(DemoRandom& random) {
    for (auto& shape : m_templates) {
        const double amplitude = random.Uniform(60e-6, 180e-6);
        const double troughWidth = random.Uniform(1.6, 2.6);
        const double reboundWidth = random.Uniform(3.5, 5.5);
        const double rebound = random.Uniform(0.25, 0.45) * amplitude;
        for (int i = 0; i < DemoSnipSamples; ++i) {
            const double fromTrough = (i - TroughAt) / troughWidth;
            const double fromRebound = (i - ReboundAt) / reboundWidth;
            // A negative Gaussian trough centred on sample 9 plus a positive rebound centred on
            // sample 15, whose height is 25 to 45 percent of the trough's depth.
            shape[static_cast<size_t>(i)] = -amplitude * std::exp(-fromTrough * fromTrough) +
                                            rebound * std::exp(-fromRebound * fromRebound);
        }
    }
}

void SpikeShapes::Snippet(uint16_t sortCode, DemoRandom& noise,
                          float (&samples)[DemoSnipSamples]) const {
    // The modulo maps any sort code onto one of the four templates.
    const auto& shape = m_templates[sortCode % DemoUnitCount];
    for (int i = 0; i < DemoSnipSamples; ++i) {
        samples[i] =
            static_cast<float>(shape[static_cast<size_t>(i)] + NoiseDeviation * noise.Noise());
    }
}

ContinuousSignal::ContinuousSignal(DemoRandom& random, double sampleRate, const SignalBands& bands)
    : m_noiseDeviation(bands.NoiseDeviation) {
    for (size_t i = 0; i < m_oscillators.size(); ++i) {
        const auto& band = bands.Bands[i];
        const double hz = random.Uniform(band.LowHz, band.HighHz);
        // Step is the fraction of a cycle per sample, scaled to 2^32. For example, 10 Hz at
        // 1017.25 Hz gives about 42.2 million, roughly 40 table entries per sample; the phase
        // wraps through unsigned overflow.
        m_oscillators[i].Step = static_cast<uint32_t>(hz / sampleRate * 0x1.0p32);
        m_oscillators[i].Phase = static_cast<uint32_t>(random.Next());
        m_oscillators[i].Amplitude = random.Uniform(band.LowAmplitude, band.HighAmplitude);
    }
}

double ContinuousSignal::NextSample(DemoRandom& noise) {
    const auto& sine = SineTable();
    double value = m_noiseDeviation * noise.Noise();
    for (auto& oscillator : m_oscillators) {
        // The top 12 bits of the phase index the table, and the sample uses the phase before this
        // step's advance.
        value += oscillator.Amplitude * sine[oscillator.Phase >> (32 - SineTableBits)];
        oscillator.Phase += oscillator.Step;
    }
    return value;
}
