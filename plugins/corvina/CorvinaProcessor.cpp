#include "CorvinaProcessor.h"

#include "CorvinaEditor.h"
#include "CorvinaHrirData.h"
#include "CorvinaIdentity.h"
#include "Decibels.h"
#include "MeterBallistics.h"
#include "ModuleFolder.h"
#include "ValueText.h"

#include <cmath>

namespace corvina
{
namespace
{
    using velmora::StateKey;
    using Processor = TexturePlugAudioProcessor;

    velmora::ProcessorFrame::Setup makeSetup()
    {
        return { identity.name,
                 velmora::ProcessorFrame::BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::ambisonic (3), true)
                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                 {
                     { "Yaw", 0.5f, "RotZ" },
                     { "Width", 1.0f, "Width" },
                     { "Gain", 0.9f, "Gain" },
                     { "Pitch", 0.5f, "RotY" },
                     { "Roll", 0.5f, "RotX" },
                 },
                 {
                     StateKey::forParameter (Processor::width),
                     StateKey::forParameter (Processor::roll),
                     StateKey::forParameter (Processor::pitch),
                     StateKey::forParameter (Processor::yaw),
                     StateKey::forParameter (Processor::gain),
                     StateKey::forCustom (Processor::bassBoostKey, "idxBassBoost"),
                     StateKey::forCustom (Processor::sofaPresetKey, "SofaPresetName"),
                     StateKey::forCustom (Processor::hrirTypeKey, "idxHrirType"),
                     StateKey::forCustom (Processor::inputConfigKey, "idxInputConfig"),
                     StateKey::forCustom (Processor::viewKey, "idxGUI"),
                     StateKey::forCustom (Processor::defaultFilterTypeKey, "idxDefaultFilterType"),
                 },
                 { std::begin (channelConfigurations), std::end (channelConfigurations) },
                 velmora::ProcessorFrame::AmbisonicSide::input };
    }

    // Corvina's meter scale: 70 dB from -60 dB to +10 dB.
    float meterLevelFor (float peak) noexcept
    {
        double decibels = -100.0;
        if (peak > 0.0f)
            decibels = std::max (-100.0, 20.0 * std::log10 ((double) peak));
        const auto v = std::min (decibels, 10.0);
        return v < -60.0 ? 0.0f : (float) ((v - 10.0) / 70.0 + 1.0);
    }

    float peakOf (const float* samples, int numFrames) noexcept
    {
        float peak = 0.0f;
        for (int i = 0; i < numFrames; ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }
} // namespace

//==============================================================================
TexturePlugAudioProcessor::TexturePlugAudioProcessor (velmora::HostKind hostKind)
    : ProcessorFrame (makeSetup(), hostKind),
      sofaCheck (velmora::getModuleFolder().getChildFile (SofaFileCheck::programName).getFullPathName().toStdString()),
      renderer (CorvinaHrirData::CorvinaHrirSets_bin, resampler),
      loader (renderer),
      outputGain (1.0f),
      workBuffers (velmora::AmbisonicFormat::maxChannels, velmora::AmbisonicFormat::frameLimit),
      spareOutputs (outputChannels, velmora::AmbisonicFormat::frameLimit)
{
    workBuffers.clear();
    spareOutputs.clear();
    setLatencySamples (BinauralFilterBank::latencySamples);
    applyParameterDefaults ({ width, roll, pitch, yaw, gain });
    startTimer (timerIntervalMs);
}

TexturePlugAudioProcessor::~TexturePlugAudioProcessor()
{
    stopTimer();
}

float TexturePlugAudioProcessor::outputGainFor (float normalised) noexcept
{
    return velmora::gainForDecibels (100.0f * normalised - 90.0f);
}

void TexturePlugAudioProcessor::parameterChanged (int index, float normalised)
{
    auto& rotation = renderer.getRotation();
    switch (index)
    {
        case yaw:   rotation.setYawTurn (yawTurnFor (normalised)); break;
        case width: rotation.setWidth (normalised); break;
        case gain:  outputGain.setTarget (outputGainFor (normalised)); break;
        case pitch: rotation.setPitchTurn (pitchTurnFor (normalised)); break;
        case roll:  rotation.setRollTurn (rollTurnFor (normalised)); break;
        default: break;
    }
}

//==============================================================================
void TexturePlugAudioProcessor::selectFilters (FilterSetLoader::Switch how) noexcept
{
    const auto configuration = getConfigurationIndex();
    selectedConfiguration.store (configuration, std::memory_order_relaxed);
    loader.request ({ sampleRateHz.load (std::memory_order_relaxed), filterType.load (std::memory_order_relaxed), configuration,
                      isCustomSetSelected() && isSofaLoaded() },
                    how);
}

void TexturePlugAudioProcessor::selectFiltersForNewStream()
{
    // Waits for the loader's thread only (a built-in set takes a millisecond, a SOFA conversion
    // a fraction of a second); on a timeout the set follows later with a crossfade.
    selectFilters (FilterSetLoader::Switch::atNextBlock);
    waitForFilterSet();
}

bool TexturePlugAudioProcessor::loadSofaFile (const juce::String& path)
{
    {
        const std::lock_guard<std::mutex> guard (sofaPathLock);
        sofaPath = path;
    }
    sofaLoaded.store (renderer.readCheckedSofa (path.toStdString(), sofaCheck), std::memory_order_release);
    customSetSelected.store (1, std::memory_order_relaxed);
    selectFilters();
    filterChanged.store (true, std::memory_order_release);
    return isSofaLoaded();
}

void TexturePlugAudioProcessor::clearSofaFile()
{
    {
        const std::lock_guard<std::mutex> guard (sofaPathLock);
        sofaPath = {};
    }
    sofaLoaded.store (renderer.readSofa ({}), std::memory_order_release);
    customSetSelected.store (0, std::memory_order_relaxed);
    selectFilters();
    filterChanged.store (true, std::memory_order_release);
}

void TexturePlugAudioProcessor::setCustomSetSelected (bool useSofa)
{
    customSetSelected.store (useSofa ? 1 : 0, std::memory_order_relaxed);
    selectFilters();
    filterChanged.store (true, std::memory_order_release);
}

void TexturePlugAudioProcessor::setFilterType (int type)
{
    filterType.store (type, std::memory_order_relaxed);
    selectFilters();
    filterChanged.store (true, std::memory_order_release);
}

juce::String TexturePlugAudioProcessor::getSofaPath() const
{
    const std::lock_guard<std::mutex> guard (sofaPathLock);
    return sofaPath;
}

//==============================================================================
juce::String TexturePlugAudioProcessor::getCustomStateText (int id) const
{
    switch (id)
    {
        case bassBoostKey:         return juce::String (getBassBoostIndex());
        case sofaPresetKey:        return getSofaPath();
        case hrirTypeKey:          return juce::String (customSetSelected.load (std::memory_order_relaxed));
        case inputConfigKey:       return juce::String (getConfigurationIndex());
        case viewKey:              return juce::String (getViewIndex());
        case defaultFilterTypeKey: return juce::String (getFilterType());
        default:                   return {};
    }
}

void TexturePlugAudioProcessor::setCustomStateText (int id, const juce::String& text)
{
    const auto number = velmora::parseLeadingInt (text.toStdString());
    switch (id)
    {
        case bassBoostKey:
            setBassBoostIndex (number);
            break;
        case sofaPresetKey:
            // Read now (after the SOFA check, on this host thread); the set is computed from it by
            // the selection at the end of the restore.
            {
                const std::lock_guard<std::mutex> guard (sofaPathLock);
                sofaPath = text;
            }
            sofaLoaded.store (renderer.readCheckedSofa (text.toStdString(), sofaCheck), std::memory_order_release);
            restoreSelects.store (true, std::memory_order_relaxed);
            break;
        case hrirTypeKey:
            customSetSelected.store (number, std::memory_order_relaxed);
            restoreSelects.store (true, std::memory_order_relaxed);
            filterChanged.store (true, std::memory_order_release);
            break;
        case inputConfigKey:
            setConfigurationIndex (number);
            restoreSelects.store (true, std::memory_order_relaxed);
            break;
        case viewKey:
            setViewIndex (number);
            break;
        case defaultFilterTypeKey:
            filterType.store (number >= 4 ? 2 : number, std::memory_order_relaxed);
            restoreSelects.store (true, std::memory_order_relaxed);
            filterChanged.store (true, std::memory_order_release);
            break;
        default:
            break;
    }
}

void TexturePlugAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The keys that choose the filters select once, after all of them are restored: the loader
    // builds only the restored set, and it is the one the next block starts with.
    ProcessorFrame::setStateInformation (data, sizeInBytes);
    if (restoreSelects.exchange (false, std::memory_order_relaxed))
        selectFiltersForNewStream();
}

//==============================================================================
void TexturePlugAudioProcessor::prepareToPlay (double sampleRate, int)
{
    sampleRateHz.store ((int) sampleRate, std::memory_order_relaxed);
    setLatencySamples (BinauralFilterBank::latencySamples);
    chooseConfigurationAtPrepare();
    filterChanged.store (true, std::memory_order_release);
    selectFiltersForNewStream();
}

void TexturePlugAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numFrames = buffer.getNumSamples();
    const auto hostInputs = juce::jmin (getHostInputChannels(), buffer.getNumChannels());
    const auto hostOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    chooseConfigurationIfUnset();
    if (takeConfigurationChange())
    {
        derivedChannels = getWantedChannels();
        // A new order needs its own set; it is built on the loader's thread while this thread
        // goes on with the current one.
        if (getConfigurationIndex() != selectedConfiguration.load (std::memory_order_relaxed))
            selectFilters();
    }
    const auto active = juce::jmin (derivedChannels, hostInputs);
    setActiveChannels (active);

    handleMidi (midi);

    // The engines take at most 8192 frames at a time; a longer host block is rendered in pieces
    // so that every frame is decoded and the stream stays continuous.
    blockPeaks.fill (0.0f);
    for (int start = 0; start < numFrames; start += velmora::AmbisonicFormat::frameLimit)
    {
        const auto count = limitFrames (numFrames - start);
        float* ears[outputChannels];
        for (int ear = 0; ear < outputChannels; ++ear)
            ears[ear] = ear < hostOutputs ? buffer.getWritePointer (ear, start) : spareOutputs.getWritePointer (ear);
        renderPiece (buffer, start, count, active, ears);
    }

    for (int slot = 0; slot < numMeterSlots; ++slot)
        if (slot < active || slot >= velmora::AmbisonicFormat::maxChannels)
            updateMeter (slot, blockPeaks[(size_t) slot]);
        else
            meterLevels[(size_t) slot].store (0.0f, std::memory_order_relaxed);

    for (int channel = outputChannels; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numFrames);

    updateLissajous (buffer, numFrames);
}

void TexturePlugAudioProcessor::renderPiece (const juce::AudioBuffer<float>& buffer, int start, int numFrames, int active,
                                             float* const* ears) noexcept
{
    // The inputs are copied (and measured) before the ears overwrite host channels 0 and 1.
    for (int channel = 0; channel < active; ++channel)
    {
        workBuffers.copyFrom (channel, 0, buffer, channel, start, numFrames);
        auto& peak = blockPeaks[(size_t) channel];
        peak = std::max (peak, peakOf (workBuffers.getReadPointer (channel), numFrames));
    }

    renderer.render (workBuffers.getArrayOfReadPointers(), active, numFrames, ears[0], ears[1]);
    bassBoost.process (ears, numFrames);
    outputGain.process (ears, outputChannels, numFrames);

    for (int ear = 0; ear < outputChannels; ++ear)
    {
        auto& peak = blockPeaks[(size_t) (velmora::AmbisonicFormat::maxChannels + ear)];
        peak = std::max (peak, peakOf (ears[ear], numFrames));
    }
}

void TexturePlugAudioProcessor::handleMidi (juce::MidiBuffer& midi) noexcept
{
    // The value is set here, the host told by the timer: JUCE's setValueNotifyingHost locks the
    // parameter's listener list, and a VST3 wrapper listening asks, under another lock, whether
    // this is the message thread. The bytes are read in place: a juce::MidiMessage of a long
    // system-exclusive event would allocate.
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 3 || (metadata.data[0] & 0xf0) != 0xb0)
            continue;
        const auto controller = metadata.data[1] & 0x7f;
        const auto value = metadata.data[2] & 0x7f;
        for (int index = 0; index < numParameters; ++index)
            if (midiControllers[index] == controller)
            {
                setParameter (index, (float) value / 127.0f);
                movedByController[(size_t) index].store (true, std::memory_order_release);
            }
    }
    midi.clear();
}

void TexturePlugAudioProcessor::timerCallback()
{
    for (int index = 0; index < numParameters; ++index)
        if (movedByController[(size_t) index].exchange (false, std::memory_order_acq_rel))
            if (auto* parameter = getParameters()[index])
                parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void TexturePlugAudioProcessor::updateMeter (int slot, float peak) noexcept
{
    auto& level = meterLevels[(size_t) slot];
    level.store (velmora::meterFall (level.load (std::memory_order_relaxed), meterLevelFor (peak)), std::memory_order_relaxed);
}

void TexturePlugAudioProcessor::updateLissajous (const juce::AudioBuffer<float>& buffer, int numFrames) noexcept
{
    const auto count = juce::jmin (numFrames, lissajousSize);
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max (peak, peakOf (buffer.getReadPointer (channel), numFrames));
    const auto divisor = peak + 0.05f;
    for (int ear = 0; ear < juce::jmin (outputChannels, buffer.getNumChannels()); ++ear)
        for (int i = 0; i < count; ++i)
            lissajous[(size_t) ear][(size_t) i].store (buffer.getSample (ear, i) / divisor, std::memory_order_relaxed);
    lissajousCount.store (juce::jmax (1, count), std::memory_order_relaxed);
    lissajousPeak.store (peak, std::memory_order_relaxed);
}

juce::AudioProcessorEditor* TexturePlugAudioProcessor::createEditor()
{
    return new TexturePlugAudioProcessorEditor (*this);
}
} // namespace corvina
