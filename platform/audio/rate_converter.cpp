#include "rate_converter.h"

#include <algorithm>
#include <cmath>

#include <zita-resampler/resampler.h>
#include <zita-resampler/vresampler.h>

#include "stream_order.h"

namespace {

// What one call of the fill function writes: 64 frames, 1.5 ms at 44100 Hz, the most that the
// conversion holds back of the sound, while a cycle of the graph still makes no more than a
// few dozen calls.
constexpr uint32_t kPullFrames = 64;
// Above the stream's rate the resampler only has to take away the images that doubling leaves
// from 66100 Hz up (88200 − 22100, at 44100 Hz): the doubled stream holds nothing between
// 22100 and 44100 Hz but what the half-band filter left, 100 dB down. So its filter cuts at the
// stream's rate (half the doubled one), whatever the graph's, and 16 taps on either side, at
// the doubled rate, keep those 100 dB. Below the stream's rate the graph's band ends below the
// stream's, and the resampler keeps the rest out with its default filter, 32 taps on either
// side at the graph's rate.
constexpr unsigned kWideTaps = 16;
constexpr unsigned kNarrowTaps = 32;

// Primed with half its filter's length of silence, as zita-resampler's documentation advises:
// its output is then late by half the filter, and not by all of it.
template <typename AnyResampler>
void prime(AnyResampler& resampler)
{
    resampler.inp_count = static_cast<unsigned>(resampler.inpsize() / 2 - 1);
    resampler.inp_data = nullptr;
    resampler.out_count = static_cast<unsigned>(resampler.inpsize());
    resampler.out_data = nullptr;
    resampler.process();
}

// The filters ring above full scale at the start of a loud high tone, and overshoot above 100 %.
void clampToFullScale(float* out, uint32_t frames)
{
    for (uint32_t i = 0; i < frames * kStreamChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace

std::unique_ptr<RateConverter> RateConverter::make(uint32_t inputRate, uint32_t outputRate)
{
    std::unique_ptr<RateConverter> converter(new RateConverter(outputRate));
    if (outputRate == inputRate)
        return converter;
    const uint32_t doubled = 2 * inputRate;
    if (outputRate > inputRate) {
        converter->polyphase_ = PolyphaseResampler::make(doubled, outputRate);
        if (converter->polyphase_ != nullptr)
            return converter;
    }
    // zita-resampler's cut-off and taps count at the lower of the two rates.
    const double lower = std::min(doubled, outputRate);
    const unsigned taps = outputRate > inputRate
        ? static_cast<unsigned>(std::ceil(kWideTaps * lower / doubled))
        : kNarrowTaps;
    const double cutoff = outputRate > inputRate ? doubled / lower : 1 - 2.6 / kNarrowTaps;
    auto resampler = std::make_unique<Resampler>();
    if (resampler->setup(doubled, outputRate, kStreamChannels, taps, cutoff) == 0) {
        prime(*resampler);
        converter->resampler_ = std::move(resampler);
        return converter;
    }
    auto variable = std::make_unique<VResampler>();
    const double ratio = static_cast<double>(outputRate) / doubled;
    if (variable->setup(ratio, kStreamChannels, taps, cutoff) != 0)
        return nullptr;
    prime(*variable);
    converter->variableResampler_ = std::move(variable);
    return converter;
}

RateConverter::RateConverter(uint32_t outputRate)
    : outputRate_(outputRate), slots_(kPullFrames * kStreamChannels),
      doubled_(2 * kPullFrames * kStreamChannels)
{
}

RateConverter::~RateConverter() = default;

void RateConverter::pull(FillFunction* fill)
{
    fill(reinterpret_cast<uint8_t*>(slots_.data()),
         static_cast<uint32_t>(slots_.size() * sizeof(int16_t)));
    littleEndianToHost(slots_.data(), slots_.size());
    upsampler_.process(slots_.data(), doubled_.data(), kPullFrames);
    pending_ = doubled_.data();
    pendingFrames_ = 2 * kPullFrames;
}

void RateConverter::render(FillFunction* fill, float* out, uint32_t frames)
{
    if (polyphase_ != nullptr)
        resample(*polyphase_, fill, out, frames);
    else if (resampler_ != nullptr)
        resample(*resampler_, fill, out, frames);
    else if (variableResampler_ != nullptr)
        resample(*variableResampler_, fill, out, frames);
    else
        pass(fill, out, frames);
}

// The graph's own rate: each sample as it is, in full scale 1.
void RateConverter::pass(FillFunction* fill, float* out, uint32_t frames)
{
    constexpr float kFullScale = 1.0f / 32768;
    while (frames > 0) {
        const uint32_t now = std::min(frames, kPullFrames);
        fill(reinterpret_cast<uint8_t*>(slots_.data()),
             static_cast<uint32_t>(now * kStreamChannels * sizeof(int16_t)));
        littleEndianToHost(slots_.data(), now * kStreamChannels);
        for (uint32_t i = 0; i < now * kStreamChannels; ++i)
            out[i] = slots_[i] * kFullScale;
        out += now * kStreamChannels;
        frames -= now;
    }
}

void RateConverter::resample(PolyphaseResampler& resampler, FillFunction* fill, float* out,
                             uint32_t frames)
{
    for (uint32_t done = 0; done < frames;) {
        if (pendingFrames_ == 0)
            pull(fill);
        uint32_t taken = 0;
        done += resampler.process(pending_, pendingFrames_, taken, out + 2 * done, frames - done);
        pending_ += 2 * taken;
        pendingFrames_ -= taken;
    }
    clampToFullScale(out, frames);
}

template <typename AnyResampler>
void RateConverter::resample(AnyResampler& resampler, FillFunction* fill, float* out,
                             uint32_t frames)
{
    resampler.out_data = out;
    resampler.out_count = frames;
    while (resampler.out_count > 0) {
        if (pendingFrames_ == 0)
            pull(fill);
        resampler.inp_data = const_cast<float*>(pending_);
        resampler.inp_count = pendingFrames_;
        resampler.process();
        pending_ = resampler.inp_data;
        pendingFrames_ = resampler.inp_count;
    }
    clampToFullScale(out, frames);
}
