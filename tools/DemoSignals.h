#pragma once

#include <array>
#include <cstdint>

#include "DemoRandom.h"

// Samples of one spike snippet as the recording system cuts them around a threshold crossing.
constexpr int DemoSnipSamples = 30;
constexpr int DemoUnitCount = 4; // sort code 0 (unsorted) and units 1 to 3

// The spike shapes of one channel: a template per sort code, with its own amplitude between
// 50 and 200 µV, so that a sorter has distinct clusters to find. Values are in volts.
class SpikeShapes {
public:
    explicit SpikeShapes(DemoRandom& random);

    // One snippet of the unit: its template plus recording noise.
    void Snippet(uint16_t sortCode, DemoRandom& noise, float (&samples)[DemoSnipSamples]) const;

    // Deviation of the noise added to every sample, in volts; the noise never exceeds 2√3 of it.
    static constexpr double NoiseDeviation = 6e-6;

private:
    std::array<std::array<double, DemoSnipSamples>, DemoUnitCount> m_templates{};
};

// Frequency bands and noise of a continuous signal, in the store's own units.
struct SignalBands {
    struct Band {
        double LowHz, HighHz;
        double LowAmplitude, HighAmplitude;
    };
    std::array<Band, 3> Bands;
    double NoiseDeviation;
};

// One channel's continuous signal: a few oscillations of random frequency, amplitude and
// phase within their bands, plus noise. Phase accumulators and a sine table keep it fast
// (gigabytes of samples) and identical on every platform.
class ContinuousSignal {
public:
    ContinuousSignal(DemoRandom& random, double sampleRate, const SignalBands& bands);

    double NextSample(DemoRandom& noise);

private:
    struct Oscillator {
        uint32_t Phase;
        uint32_t Step;
        double Amplitude;
    };
    std::array<Oscillator, 3> m_oscillators{};
    double m_noiseDeviation;
};
