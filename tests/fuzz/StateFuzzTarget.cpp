// Any bytes a host might hand back as a state, through every plug-in's restore: each processor must
// stay sane (no crash, finite output; Tessane's under its highest ceiling), and what it then saves
// must read back to the same bytes.
#include "CorvinaProcessor.h"
#include "HalvaneProcessor.h"
#include "PivoraProcessor.h"
#include "ProcessorHarness.h"
#include "RealtimeScope.h"
#include "TessaneProcessor.h"
#include "TestSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
struct Restored
{
    std::unique_ptr<juce::AudioProcessor> processor;
    int inputs, outputs;
    float outputBound; // the largest output magnitude a sane processor gives on the test noise
};

Restored make (std::unique_ptr<juce::AudioProcessor> processor, int inputs, int outputs, float outputBound)
{
    velmora::test::setMainBuses (*processor, inputs, outputs);
    processor->prepareToPlay (48000.0, 256);
    return { std::move (processor), inputs, outputs, outputBound };
}

constexpr float unbounded = std::numeric_limits<float>::max();

std::array<Restored, 4>& processors()
{
    // Created once and never destroyed: the framework's shutdown must not race the static
    // destructors at exit, as usual for fuzz targets.
    static auto* const juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    (void) juceRuntime;
    static auto* const all = new std::array<Restored, 4> {
        make (std::make_unique<tessane::TexturePlugAudioProcessor>(), 16, 16, 3.1623f), // ceiling at most +10 dB
        make (std::make_unique<pivora::TexturePlugAudioProcessor>(), 2, 16, unbounded),
        make (std::make_unique<corvina::TexturePlugAudioProcessor>(), 16, 2, unbounded),
        make (std::make_unique<halvane::TexturePlugAudioProcessor>(), 4, 4, unbounded),
    };
    return *all;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    for (auto& restored : processors())
    {
        auto& processor = *restored.processor;
        processor.setStateInformation (data, static_cast<int> (size));

        // The same noise every time, made once.
        static const auto noise = [] {
            juce::AudioBuffer<float> block (16, 256);
            velmora::test::fillNoise (block, 2.0f, 1);
            return block;
        }();
        juce::AudioBuffer<float> buffer (std::max (restored.inputs, restored.outputs), 256);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom (channel, 0, noise, channel, 0, 256);
        juce::MidiBuffer midi;
        velmora::test::processBlock (processor, buffer, midi);
        if (velmora::test::inspect (buffer).nonFinite != 0 || velmora::test::peakOf (buffer) > restored.outputBound)
            std::abort();

        const auto saved = velmora::test::stateOf (processor);
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        if (velmora::test::stateOf (processor) != saved)
            std::abort();
    }
    return 0;
}
