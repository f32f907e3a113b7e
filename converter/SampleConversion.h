#pragma once

#include <cstdint>

// The numeric steps of a conversion. Every function here gives a defined result for any input,
// NaN and infinities included, so no setting or sample can make the conversion misbehave.

// numerator ÷ divisor with the results of IEEE division also when the divisor is zero (±∞, or
// NaN for 0 ÷ 0), without carrying out a division by zero.
double DivideOrLimit(double numerator, double divisor);

// A value in A/D counts as the signed 16-bit sample a PLX file holds: limited to −32768..32767,
// then rounded to the nearest count with halves away from zero (−2.5 gives −3). NaN gives 0.
int16_t RoundToCount(double counts);

// Scales sample values in volts to A/D counts: x = v × 0.5 × 2^AdcBits × 1000 ÷
// MaxPreampMillivolts, in float64 and in this order, then RoundToCount. A full-range input
// (±MaxPreampMillivolts mV) maps to ±2^(AdcBits − 1) before the limits.
class CountScale {
public:
    CountScale(int32_t adcBits, int32_t maxPreampMillivolts);
    int16_t operator()(double volts) const;

private:
    double m_fullScale; // 2^AdcBits; ∞ or 0 for resolutions far outside any converter
    double m_millivolts;
};

// Microsecond ticks of an event since the block's start: (timeStamp − start) × 1000000 + 0.5,
// truncated toward zero, limited to the signed 64-bit range; 0 when not a number.
int64_t TickCount(double timeStamp, double startTime);

// The 48 bits of a tick count a PLX data block keeps.
uint32_t TickLow(int64_t ticks);
uint16_t TickHigh(int64_t ticks);

// A strobe word as a PLX event unit: truncated toward zero, low 16 bits (70000 gives 4464,
// −1 gives −1). NaN and infinities give 0.
int16_t StrobeUnit(double strobeValue);

// A sampling rate in whole hertz: rate + 0.5 truncated, limited to the int32 range; NaN gives 0.
int32_t RoundedRate(double hertz);
