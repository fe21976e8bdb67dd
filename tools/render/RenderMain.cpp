// velmora-render: loads a built plug-in bundle through JUCE's hosting classes, prints what it is,
// and renders audio through it. Everything runs on the main (message) thread; no audio device
// and no display are used.

#include "AudioFiles.h"
#include "BlockRenderer.h"
#include "PluginHost.h"
#include "PluginReport.h"
#include "PluginSetup.h"
#include "RenderOptions.h"
#include "TestSignal.h"

#include <cmath>
#include <iostream>
#include <optional>

namespace velmora::render
{
namespace
{
    constexpr double generatedRate = 48000.0; // Hz, when neither --rate nor an input file gives one

    struct SignalHealth
    {
        float peak = 0.0f; // NaN when any sample is NaN
        // NaN and infinite samples together, counted over all channels.
        int nonFinite = 0;
    };

    SignalHealth inspect (const juce::AudioBuffer<float>& audio)
    {
        SignalHealth health;
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto* samples = audio.getReadPointer (channel);
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                if (std::isfinite (samples[i]))
                {
                    health.peak = std::max (health.peak, std::abs (samples[i]));
                    continue;
                }
                ++health.nonFinite;
                // std::max returns its first argument when a comparison with NaN is false. So once
                // the peak is NaN it stays NaN through later samples, while an infinity stays
                // unless a NaN follows.
                health.peak = std::isnan (samples[i]) ? NAN : std::max (health.peak, INFINITY);
            }
        }
        return health;
    }

    juce::String describeSignal (const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        // For example, 2 channels of 96000 frames at 48000 Hz read "2 ch, 96000 frames (2.000 s)
        // at 48000 Hz".
        return juce::String (audio.getNumChannels()) + " ch, " + juce::String (audio.getNumSamples()) + " frames ("
               + juce::String (audio.getNumSamples() / sampleRate, 3) + " s) at " + juce::String (sampleRate) + " Hz";
    }

    juce::String describeBlocks (const BlockSizes& blocks, int count)
    {
        // The seed is shown only for random sizes, where it decides the sequence.
        const auto sizes = blocks.isFixed()
                               ? juce::String (blocks.minimum) + " frames"
                               : "random " + juce::String (blocks.minimum) + ".." + juce::String (blocks.maximum)
                                     + " frames, seed " + juce::String (blocks.seed);
        return sizes + " (" + juce::String (count) + " blocks)";
    }

    // The input file, read before the plug-in loads so that a bad file fails fast.
    std::optional<AudioClip> readInput (const RenderOptions& options)
    {
        // With listOnly set, no file is read even when an input is given.
        if (! options.input || options.listOnly)
            return std::nullopt;
        return readWavFile (*options.input);
    }

    double chooseSampleRate (const RenderOptions& options, const std::optional<AudioClip>& input)
    {
        // A rate given with --rate beats the file's rate; the file's samples are then processed at
        // that rate without resampling.
        if (options.sampleRate)
            return *options.sampleRate;
        return input ? input->sampleRate : generatedRate;
    }

    juce::AudioBuffer<float> takeSource (const RenderOptions& options, std::optional<AudioClip>& input,
                                         const juce::AudioProcessor& plugin, double sampleRate)
    {
        if (input)
            return std::move (input->samples);
        // Without --channels, the generated signal gets as many channels as the plug-in's main
        // input bus.
        const auto channels = options.channels.value_or (plugin.getMainBusNumInputChannels());
        if (channels < 1)
            throw failure ("the plug-in has no main input; give --channels");
        // For example, 2.5 s at 48000 Hz gives 120000 frames. The block-size seed also seeds the
        // signal, so one seed reproduces both.
        const auto frames = juce::roundToInt (*options.generateSeconds * sampleRate);
        return generateTestSignal (channels, frames, sampleRate, options.blocks.seed);
    }

    void putOnChannelCount (juce::AudioProcessor& plugin, int inputs, int outputs, const std::vector<int>& accepted)
    {
        // The accepted counts serve only the error message; the attempt itself does not depend on
        // them.
        if (! hosting::setChannelCount (plugin, inputs, outputs))
        {
            juce::StringArray counts;
            for (auto count : accepted)
                counts.add (juce::String (count));
            throw failure ("the plug-in refuses " + juce::String (inputs) + " in / " + juce::String (outputs)
                           + " out channels (it accepts "
                           + (counts.isEmpty() ? "none of the common counts" : counts.joinIntoString (", "))
                           + " in and out alike)");
        }
    }

    void printRealTimeFactor (const RenderStats& stats, int frames, double sampleRate)
    {
        const auto audioSeconds = frames / sampleRate;
        // With no measured CPU time, as with empty audio, the factor reads "inf". For example, 10
        // s of audio in 0.5 s of CPU gives 20.0.
        const auto factor =
            stats.cpuSeconds > 0.0 ? juce::String (audioSeconds / stats.cpuSeconds, 1) : juce::String ("inf");
        printLine ("real-time factor", factor + " (" + juce::String (audioSeconds, 3) + " s of audio in "
                                           + juce::String (stats.cpuSeconds, 4) + " s of CPU, processing only)");
    }

    // fileRate: Hz of the input file, 0 for a generated signal
    void printSource (const juce::AudioBuffer<float>& audio, const RenderOptions& options, double sampleRate,
                      double fileRate)
    {
        std::cout << "render\n";
        printLine ("source", (options.input ? options.input->getFullPathName() : juce::String ("generated")) + ": "
                                 + describeSignal (audio, sampleRate));
        // The two rates can differ only when --rate overrides the file's rate.
        if (fileRate > 0.0 && fileRate != sampleRate)
            printLine ("note", "file rate " + juce::String (fileRate) + " Hz, processed as " + juce::String (sampleRate)
                                   + " Hz without resampling");
        printLine ("peak before", describePeak (inspect (audio).peak));
    }

    RenderStats process (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, const RenderOptions& options)
    {
        // Read after prepareWithSettings, so this is the latency that goes with the loaded state
        // and settings.
        const auto latency = plugin.getLatencySamples();
        const auto stats = options.compensateLatency ? renderCompensated (plugin, audio, options.blocks, latency)
                                                     : renderInBlocks (plugin, audio, options.blocks);
        printLine ("blocks", describeBlocks (options.blocks, stats.blocks));
        printLine ("latency", (options.compensateLatency ? "compensated (" : "not compensated (")
                                  + juce::String (latency) + " samples)");
        return stats;
    }

    void printResult (const juce::AudioBuffer<float>& audio)
    {
        const auto health = inspect (audio);
        printLine ("peak after", describePeak (health.peak));
        if (health.nonFinite > 0)
            std::cerr << "velmora-render: warning: the output holds " << health.nonFinite << " non-finite samples\n";
    }

    void render (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, const RenderOptions& options,
                 double sampleRate, double fileRate)
    {
        printSource (audio, options, sampleRate, fileRate);
        // The plug-in works in place on max (inputs, outputs) channels; the result keeps its outputs.
        const auto outputs = options.outputs.value_or (audio.getNumChannels());
        // Extra channels are added cleared, with existing channels kept. For example, 1 input and
        // 2 outputs grow the buffer to 2 channels before processing.
        audio.setSize (juce::jmax (outputs, audio.getNumChannels()), audio.getNumSamples(), true, true);
        const auto stats = process (plugin, audio, options);
        // Keeps the first outputs channels. For example, 2 inputs and 1 output process on 2
        // channels and then shrink to 1.
        audio.setSize (outputs, audio.getNumSamples(), true);
        printResult (audio);
        if (options.output)
        {
            writeFloatWavFile (*options.output, audio, sampleRate);
            printLine ("wrote", options.output->getFullPathName() + " (32-bit float WAV, "
                                    + describeSignal (audio, sampleRate) + ")");
        }
        if (options.bench)
            printRealTimeFactor (stats, audio.getNumSamples(), sampleRate);
    }

    int run (const RenderOptions& options)
    {
        // Help prints the usage and loads nothing.
        if (options.help)
        {
            std::cout << usageText();
            return 0;
        }

        // The input is read before the plug-in loads, so its rate can be passed to loadPlugin.
        auto input = readInput (options);
        const auto sampleRate = chooseSampleRate (options, input);
        const auto fileRate = input ? input->sampleRate : 0.0;

        // The largest block size is used for loading and preparation, so no block from
        // renderInBlocks exceeds it.
        auto loaded = hosting::loadPlugin (options.bundle, sampleRate, options.blocks.maximum);
        if (loaded.instance == nullptr)
            throw failure (loaded.error);
        auto& plugin = *loaded.instance;

        // The probe must come before prepareWithSettings, since a prepared VST3 plug-in can no
        // longer be asked.
        const auto accepted = probeChannelCounts (plugin);
        std::optional<juce::AudioBuffer<float>> audio;
        if (options.rendersAudio())
        {
            audio = takeSource (options, input, plugin, sampleRate);
            // The channel layout is set before preparation; the output count defaults to the
            // input's channel count.
            putOnChannelCount (plugin, audio->getNumChannels(), options.outputs.value_or (audio->getNumChannels()),
                               accepted);
        }

        // The report is printed after this step, so the latency it shows is the one the render
        // uses.
        prepareWithSettings (plugin, sampleRate, options.blocks.maximum, options);
        printIdentity (plugin, options.bundle);
        printBuses (plugin, accepted);
        printParameters (plugin);
        printLatency (plugin, sampleRate);

        if (audio)
            render (plugin, *audio, options, sampleRate, fileRate);
        // State is saved after any render, so it reflects the loaded state, the settings and
        // whatever processing changed.
        if (options.stateToSave)
        {
            saveStateFile (plugin, *options.stateToSave);
            printLine ("saved state", options.stateToSave->getFullPathName());
        }
        plugin.releaseResources();
        return 0;
    }
} // namespace
} // namespace velmora::render

int main (int argc, char* argv[])
{
    using namespace velmora::render;
    const juce::ScopedJuceInitialiser_GUI juceInitialiser; // hosted plug-ins expect a message manager

    try
    {
        return run (parseRenderOptions (juce::StringArray (argv + 1, argc - 1)));
    }
    catch (const ToolError& error)
    {
        // Flushes the report lines already on stdout so they appear before the error message.
        std::cout.flush();
        std::cerr << "velmora-render: " << error.what() << '\n';
        // A ToolError carries its own exit code; any other exception exits with the failure code.
        return error.exitCode;
    }
    catch (const std::exception& error)
    {
        std::cout.flush();
        std::cerr << "velmora-render: " << error.what() << '\n';
        return ToolError::failureExitCode;
    }
}
