// Judges a recorded sine that the server resampled, where no slot can be compared with the
// generator's: from the recurrence that a steady sine obeys, x[n] = c·x[n−1] − x[n−2] with
// c = 2·cos(2π·f/rate). Its least-squares c gives the frequency to within a few ppm; its
// residual stays at the level of the quantisation noise until the sound jumps (a lost or
// repeated quantum, a phase that does not go on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One channel of interleaved stereo slots, as numbers.
std::vector<double> channelOf(const std::vector<int16_t>& slots, size_t channel);
// The same of float slots in full scale 1, in 16-bit steps.
std::vector<double> channelOf(const std::vector<float>& slots, size_t channel);

double recurrenceFor(double frequency, double rate);
double frequencyOf(double recurrence, double rate);
// The least-squares recurrence over x[begin, end), jumps left out.
double fitRecurrence(const std::vector<double>& x, size_t begin, size_t end);
// The peak level of a sine of `frequency` fitted to x[begin, end).
double fitAmplitude(const std::vector<double>& x, size_t begin, size_t end, double frequency,
                    double rate);
// |x[n] − c·x[n−1] + x[n−2]|.
double residualAt(const std::vector<double>& x, size_t n, double recurrence);

// Where in x[begin, end) a sine of recurrence `before` turns into one of `after`: the n that
// leaves the least residual, with `before` up to it and `after` from there, jumps left out.
size_t changeOf(const std::vector<double>& x, size_t begin, size_t end, double before,
                double after);

// Above this, a residual is a jump of the sound: the quantisation and the resampler leave
// about 1, a frequency 10 Hz off the recurrence's about 6 at half of full scale, a phase
// that jumps by 0.05 radians or a lost quantum hundreds or more.
inline constexpr double kJumpResidual = 64.0;

// The places where the sound jumps, one for each run of residuals above kJumpResidual
// closer together than `apart` samples.
std::vector<size_t> jumpsOf(const std::vector<double>& x, size_t begin, size_t end,
                            double recurrence, size_t apart);
