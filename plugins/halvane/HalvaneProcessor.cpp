/*
 * An ambisonic convolution reverb. Each host block is cut into pieces that two convolution engines
 * turn into wet signal: one fed from the input's first channel, one per channel. The wet signal is
 * blended by spread, pre-delayed, mixed with the dry signal by an equal-power law and gained. A
 * loader guarded by loaderLock reads library or user response files, shapes their decay and hands
 * spectra to the engines. The timer retries refused hand-overs, applies program changes queued by
 * the audio thread and frees sets the engines gave up. Status for the editor is copied under
 * statusLock.
 */
#include "HalvaneProcessor.h"

#include "Decibels.h"
#include "HalvaneEditor.h"
#include "HalvaneIdentity.h"
#include "MeterBallistics.h"
#include "ModuleFolder.h"
#include "ResponseShaping.h"
#include "ResponseTable.h"
#include "ValueText.h"

#include <cmath>

namespace halvane
{
namespace
{
    using velmora::StateKey;
    using Processor = TexturePlugAudioProcessor;

    // Ids given to StateKey::forCustom below and switched on in getCustomStateText and
    // setCustomStateText; the three places must agree.
    constexpr int keySofaPresetName = 0, keyIdxRir = 1, keyDecayInPercent = 2, keyOptionTableGuiOpened = 3, keyLockSpread = 4;

    // The four parameters are in index order with their defaults. State is saved as the
    // parameters, the channel configuration and five custom text keys.
    velmora::ProcessorFrame::Setup makeSetup()
    {
        // Third order gives 16 channels on both buses, the largest of the three configurations.
        const auto ambisonic = juce::AudioChannelSet::ambisonic (3);
        return { identity.name,
                 velmora::ProcessorFrame::BusesProperties().withInput ("Input", ambisonic, true).withOutput ("Output", ambisonic, true),
                 {
                     { "DryWet", 0.5f, "DryWet" },
                     { "Spread", 0.5f, "Spread" },
                     { "PreDelay", 0.0f, "PreDelay" },
                     { "Gain", 0.5f, "Gain" },
                 },
                 {
                     StateKey::forParameter (Processor::gain),
                     StateKey::forParameter (Processor::preDelay),
                     StateKey::forParameter (Processor::spread),
                     StateKey::forConfiguration ("idxInputConfig"),
                     StateKey::forParameter (Processor::dryWet),
                     StateKey::forCustom (keySofaPresetName, "SofaPresetName"),
                     StateKey::forCustom (keyIdxRir, "idxRir"),
                     StateKey::forCustom (keyDecayInPercent, "decayInPercent"),
                     StateKey::forCustom (keyOptionTableGuiOpened, "isOptionTableGuiOpened"),
                     StateKey::forCustom (keyLockSpread, "lockSpread"),
                 },
                 { std::begin (channelConfigurations), std::end (channelConfigurations) },
                 velmora::ProcessorFrame::AmbisonicSide::input };
    }

    // The library beside the running binary: <bundle>/Contents/Resources/IRsamp for the VST3
    // (binary in Contents/<architecture>/) and LV2 (binary at the bundle's top) bundles; for the
    // Standalone, the folder IRsamp beside the executable.
    juce::File findLibraryFolder()
    {
        // The search looks in the module folder, then its parent, then its grandparent.
        const auto moduleFolder = velmora::getModuleFolder();
        auto folder = moduleFolder;
        // For a binary in Bundle/Contents/x86_64-linux/: level 0 tries
        // .../x86_64-linux/Contents/Resources/IRsamp, level 1 tries Contents/Contents/..., and
        // level 2 finds Bundle/Contents/Resources/IRsamp.
        for (int level = 0; level < 3; ++level, folder = folder.getParentDirectory())
        {
            const auto candidate = folder.getChildFile ("Contents/Resources/IRsamp");
            if (candidate.isDirectory())
                return candidate;
        }
        // The fallback is returned without checking that it exists; loading from it then fails and
        // is reported per file.
        return moduleFolder.getChildFile ("IRsamp");
    }

    // Halvane's meter scale: -60 dB ... +10 dB.
    float meterValueFor (float peak) noexcept
    {
        // Silence and peaks below -100 dB floor at -100 dB. Example: a peak of 1.0 is 0 dB, which
        // gives (0 - 10) / 70 + 1 = 0.857.
        const auto level = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -100.0f) : -100.0f;
        const auto x = std::min (level, 10.0f);
        // -60 dB maps to exactly 0 and +10 dB to 1, so the scale is continuous at its lower end.
        // Louder peaks were already clamped to 1.
        return x < -60.0f ? 0.0f : (x - 10.0f) / 70.0f + 1.0f;
    }

    // Frame j of the block multiplied by j / n (rising) or 1 - j / n (falling).
    void applyRamp (float* samples, int numFrames, bool rising) noexcept
    {
        // The ramp never reaches its end value inside the block. With n = 4, rising multiplies by
        // 0, 0.25, 0.5, 0.75 and falling by 1, 0.75, 0.5, 0.25.
        for (int j = 0; j < numFrames; ++j)
        {
            const auto fraction = static_cast<float> (j) / static_cast<float> (numFrames);
            samples[j] *= rising ? fraction : 1.0f - fraction;
        }
    }

    // Pre-delay in samples: 19199 at most up to 192 kHz (100 ms less one sample there); above,
    // 100 ms less one sample, as far as the line reaches.
    float limitPreDelay (float samples, int sampleRate) noexcept
    {
        // Example: at 48 kHz a tenth of a second is 4800 samples, so the longest delay is 4799
        // unless the line's maxDelay is shorter. startDelay is the floor for very low rates.
        const auto tenthOfASecond = std::trunc (static_cast<float> (sampleRate) / 10.0f);
        const auto longest = std::max (PreDelayLine::startDelay, tenthOfASecond - 1.0f);
        return juce::jlimit (0.0f, std::min (longest, PreDelayLine::maxDelay), samples);
    }

    bool isSelectableProgram (int program) noexcept
    {
        // Program 0 and every number between the library's last response and customResponse are
        // ignored.
        return (program >= 1 && program <= numLibraryResponses) || program == customResponse;
    }
} // namespace

//==============================================================================
TexturePlugAudioProcessor::TexturePlugAudioProcessor (velmora::HostKind hostKind)
    : ProcessorFrame (makeSetup(), hostKind),
      wetBuffer (velmora::AmbisonicFormat::maxChannels, velmora::AmbisonicFormat::frameLimit),
      perChannelWetBuffer (velmora::AmbisonicFormat::maxChannels, velmora::AmbisonicFormat::frameLimit),
      libraryFolder (findLibraryFolder()),
      dryTarget (static_cast<float> (std::cos (juce::MathConstants<double>::pi / 4.0))),
      dryCurrent (dryTarget.load())
{
    // Both wet buffers hold the largest channel count and piece length, so processPiece never
    // writes past them.
    wetBuffer.clear();
    perChannelWetBuffer.clear();
    // The parameter defaults are applied before the timer starts, so the first tick sees initial
    // targets.
    applyParameterDefaults ({ dryWet, spread, preDelay, gain });
    // The timer drives program changes, refused hand-overs and the freeing of sets the engines
    // gave up; see timerCallback.
    startTimer (timerIntervalMs);
}

TexturePlugAudioProcessor::~TexturePlugAudioProcessor()
{
    // The timer stops first so that no tick touches the loader or engines while members are
    // destroyed.
    stopTimer();
}

//==============================================================================
float TexturePlugAudioProcessor::dryGainFor (float normalised) noexcept
{
    // Dry gain by the quarter-cosine law: 0 gives 1 (dry only), 0.5 gives 0.7071 and 1 gives 0
    // (wet only). The constructor's cos(pi/4) matches the default of 0.5, so nothing glides at
    // start.
    if (normalised >= 1.0f)
        return 0.0f; // the cosine of the single-precision quarter turn is -4e-8, not 0
    const auto angle = normalised * 1.5707964f;
    // The max clamps the small negative cosine that rounding can give near the top of the range.
    return std::max (0.0f, static_cast<float> (std::cos (static_cast<double> (angle))));
}

float TexturePlugAudioProcessor::gainFor (float normalised) noexcept
{
    // The range is -40 ... +40 dB: 0 gives -40 dB, the default 0.5 gives 0 dB (unity) and 1 gives
    // +40 dB.
    return velmora::gainForDecibels (normalised * 80.0f - 40.0f);
}

float TexturePlugAudioProcessor::preDelaySamplesFor (float normalised, int sampleRate) noexcept
{
    // Whole milliseconds, then whole samples. Example: 0.333 gives 33 ms, which at 48 kHz is 33 *
    // 48 = 1584 samples, within the 4799 limit.
    const auto milliseconds = std::trunc (normalised * 100.0f);
    return limitPreDelay (std::trunc (milliseconds * static_cast<float> (sampleRate) / 1000.0f), sampleRate);
}

void TexturePlugAudioProcessor::parameterChanged (int index, float normalised)
{
    switch (index)
    {
        case dryWet:
            dryTarget.store (dryGainFor (normalised), std::memory_order_relaxed);
            break;
        case spread:
            // While the spread is locked every value set is stored as 1, except a restored one.
            if (getLockSpread() == 1 && normalised != 1.0f && ! restoringState.load (std::memory_order_relaxed))
            {
                setParameter (spread, 1.0f);
                // Returning skips storing the refused value as the spread target.
                return;
            }
            spreadTarget.store (normalised, std::memory_order_relaxed);
            break;
        case preDelay:
            // The samples depend on the current rate; prepareToPlay recomputes this target when
            // the rate changes.
            preDelayLine.setTarget (preDelaySamplesFor (normalised, getSampleRateInt()));
            break;
        case gain:
            outputGain.setTarget (gainFor (normalised));
            break;
        default:
            break;
    }
}

double TexturePlugAudioProcessor::getTailLengthSeconds() const
{
    // The tail lasts as long as the longest response the engine accepts, played at the current
    // rate.
    return static_cast<double> (AmbixConvolver::maxResponseSamples) / getSampleRateInt();
}

juce::AudioProcessorEditor* TexturePlugAudioProcessor::createEditor()
{
    return new TexturePlugAudioProcessorEditor (*this);
}

void TexturePlugAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Without this, a lock left by an earlier state (or stored ahead of Spread) turned a stored
    // Spread below 1 into 1, so the state saved after a restore differed from the one restored.
    restoringState.store (true, std::memory_order_relaxed);
    // Every custom key and parameter applied inside this call sees restoringState set, whatever
    // the key order.
    ProcessorFrame::setStateInformation (data, sizeInBytes);
    restoringState.store (false, std::memory_order_relaxed);
}

//==============================================================================
juce::String TexturePlugAudioProcessor::getCustomStateText (int id) const
{
    // Every value is saved as text; ids not listed give an empty string.
    switch (id)
    {
        case keySofaPresetName:       return getUserResponsePath();
        case keyIdxRir:               return juce::String (getIdxRir());
        case keyDecayInPercent:       return juce::String (getDecayInPercent());
        case keyOptionTableGuiOpened: return juce::String (getOptionTableGuiOpened());
        case keyLockSpread:           return juce::String (getLockSpread());
        default:                      return {};
    }
}

void TexturePlugAudioProcessor::setCustomStateText (int id, const juce::String& text)
{
    // The number is parsed once for every key; the path key uses the text itself.
    const auto number = velmora::parseLeadingInt (text.toStdString());
    switch (id)
    {
        case keySofaPresetName:
            // Only the file is read and its status published here. The engines change when idxRir
            // is applied and loads the custom response.
            setUserResponseFile (text);
            break;
        case keyIdxRir:
            // Every restored idxRir reloads, even an unchanged one, so a path set before it takes
            // effect.
            setIdxRir (number);
            loadImpulseResponse();
            break;
        case keyDecayInPercent:
        {
            // Out-of-range text is clamped, and an unchanged percentage skips the rebuild of both
            // engines' spectra.
            const auto clamped = juce::jlimit (0, 100, number);
            if (clamped != getDecayInPercent())
            {
                setDecayInPercent (clamped);
                reshapeDecay();
            }
            break;
        }
        case keyOptionTableGuiOpened: setOptionTableGuiOpened (number); break;
        case keyLockSpread:           setLockSpread (number); break;
        default: break;
    }
}

//==============================================================================
void TexturePlugAudioProcessor::setDecayInPercent (int percent) noexcept
{
    // The setter clamps as well, so every path into decayInPercent stays within 0 ... 100.
    decayInPercent.store (juce::jlimit (0, 100, percent), std::memory_order_relaxed);
}

TexturePlugAudioProcessor::ResponseStatus TexturePlugAudioProcessor::getResponseStatus() const
{
    // The editor gets a copy of the status and waits only for this short lock, never for a load
    // holding loaderLock.
    const std::lock_guard<std::mutex> lock (statusLock);
    return publishedStatus;
}

void TexturePlugAudioProcessor::publishStatus()
{
    const std::lock_guard<std::mutex> lock (statusLock);
    // Callers hold loaderLock, so loaderStatus is whole when it is copied.
    publishedStatus = loaderStatus;
}

juce::File TexturePlugAudioProcessor::getLibraryFolder() const
{
    // The loader reads libraryFolder while holding loaderLock, so it is read and changed under the
    // same lock.
    const std::lock_guard<std::mutex> lock (loaderLock);
    return libraryFolder;
}

void TexturePlugAudioProcessor::setLibraryFolder (const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock (loaderLock);
    libraryFolder = folder;
}

juce::File TexturePlugAudioProcessor::libraryFileFor (const juce::File& folder, int number)
{
    // Example: response 7 is IR7.wav inside the given folder.
    return folder.getChildFile ("IR" + juce::String (number) + ".wav");
}

int TexturePlugAudioProcessor::readResponseFile (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (loaderLock);
    // The raw channels stop matching the playing response, so the next reshapeDecay reloads
    // instead of reshaping this file. The result is 0 when the read succeeds and -1 when it fails.
    rawIsCurrent = false;
    return responseFile.read (file) ? 0 : -1;
}

int TexturePlugAudioProcessor::setUserResponseFile (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (loaderLock);
    sofaPresetName = path;
    // The raw channels now hold this file, whatever response the engines play.
    rawIsCurrent = false;
    const auto valid = readUserFileLocked();
    // The result is published at once so the editor can report a refused file even when the custom
    // response is not selected.
    publishStatus();
    return valid ? 0 : -1;
}

bool TexturePlugAudioProcessor::readUserFileLocked()
{
    // Only an absolute path names a file; anything else (an empty path) is a missing file.
    bool valid = false;
    // Three outcomes: an empty path, a relative path, or the file's own read result and reason.
    if (sofaPresetName.isEmpty())
    {
        loaderStatus.userFailureReason = "no file chosen";
    }
    else if (! juce::File::isAbsolutePath (sofaPresetName))
    {
        loaderStatus.userFailureReason = "not a full path";
    }
    else
    {
        valid = responseFile.read (juce::File (sofaPresetName));
        loaderStatus.userFailureReason = responseFile.getFailureReason();
    }

    if (! valid)
        responseFile.clear();
    loaderStatus.userPath = sofaPresetName;
    loaderStatus.userValid = valid;
    // A refused file reports a rate and length of 0.
    loaderStatus.userSampleRate = valid ? responseFile.getResponseRate() : 0;
    loaderStatus.userFileLength = valid ? responseFile.getFileLength() : 0;
    // The atomic copy lets other threads ask whether the user file is usable without taking
    // loaderLock.
    userResponseValid.store (valid, std::memory_order_relaxed);
    return valid;
}

void TexturePlugAudioProcessor::loadImpulseResponse()
{
    const std::lock_guard<std::mutex> lock (loaderLock);
    loadImpulseResponseLocked();
}

void TexturePlugAudioProcessor::loadImpulseResponseLocked()
{
    // Starting from an empty response, either branch below leaves a response at the current rate.
    responseFile.clear();

    const auto number = getIdxRir();
    const auto rate = getSampleRateInt();
    // For customResponse the user file is read again from sofaPresetName, so the failure reasons
    // and user fields are refreshed too.
    const auto read = number == customResponse ? readUserFileLocked() : responseFile.read (libraryFileFor (libraryFolder, number));
    if (read)
        loaderStatus.loadedFailureReason.clear();
    else
        loaderStatus.loadedFailureReason =
            number == customResponse ? loaderStatus.userFailureReason : responseFile.getFailureReason();
    if (read)
        responseFile.resampleTo (rate);
    else
        responseFile.makeSilent (rate);

    // From here reshapeDecay works on the raw channels instead of returning early.
    responseLoaded = true;
    rawIsCurrent = true;
    // A load resets the engines and shapes with the floor; a reshape alone keeps and shapes
    // without it.
    requestHandOver (Swap::reset, true);

    loaderStatus.loadedNumber = number;
    loaderStatus.loadedRead = read;
    loaderStatus.loadedSampleRate = responseFile.getResponseRate();
    loaderStatus.loadedLength = responseFile.getUsedLength();
    publishStatus();
    // The release store comes after publishStatus, so a reader that sees the flag with acquire
    // also sees the new status.
    responseChanged.store (true, std::memory_order_release);
}

void TexturePlugAudioProcessor::reshapeDecay()
{
    const std::lock_guard<std::mutex> lock (loaderLock);
    // With nothing loaded the percentage is stored and first used by the next load.
    if (! responseLoaded)
        return; // the engines still play their built-in response: nothing read to shape
    if (! rawIsCurrent)
    {
        // Example: after setUserResponseFile picks another file while a library room plays, a
        // decay change reads the room again instead of shaping the other file.
        loadImpulseResponseLocked(); // the raw channels hold another file: read the response again
        return;
    }
    requestHandOver (Swap::keep, false);
}

void TexturePlugAudioProcessor::requestHandOver (Swap swap, bool withFloor)
{
    // Both engines are marked, so a new request replaces any that was still waiting.
    for (auto* slot : { &fromWSlot, &perChannelSlot })
        slot->recordWaiting (swap);
    handOverWithFloor = withFloor;
    // The hand-over is tried at once; anything refused stays waiting for the timer or
    // prepareToPlay.
    handOverWaiting();
}

void TexturePlugAudioProcessor::handOverWaiting()
{
    // Returns at once when nothing waits, so the timer calls cost nothing most of the time.
    if (! fromWSlot.waiting && ! perChannelSlot.waiting)
        return;
    // An engine still serving its last request would refuse this one: build nothing before it is free.
    for (const auto* slot : { &fromWSlot, &perChannelSlot })
        if (slot->waiting && slot->engine.isServingRequest())
            return;

    // The shaped channels are scratch for building the spectra, of the response's own length.
    const auto length = responseFile.getUsedLength();
    PageBlockChannels shapedResponse;
    // The allocation has at least one frame, so an empty response still gets a buffer; shapeDecay
    // is given the real length.
    shapedResponse.allocate (ResponseFile::numChannels, std::max (1, length));
    auto* const* shaped = shapedResponse.getWritePointers();
    ResponseShaping::shapeDecay (responseFile.getChannels(), shaped, length, getDecayInPercent(), handOverWithFloor);

    // Up to six seconds the per-channel engine's response is the omnidirectional channel itself:
    // both engines then share one set of spectra.
    const auto shared = length <= ResponseShaping::perChannelSeconds * getSampleRateInt();
    std::shared_ptr<const ResponseSpectra> fullSpectra;
    // The full set is built only when one of the engines will use it.
    if (fromWSlot.waiting || (perChannelSlot.waiting && shared))
        fullSpectra = std::make_shared<const ResponseSpectra> (shaped, ResponseFile::numChannels, length);

    // A refusing engine keeps its slot waiting, and a later call builds everything again.
    if (fromWSlot.waiting && convolverFromW.loadSpectra (fullSpectra, fromWSlot.waitingSwap))
        fromWSlot.waiting = false;

    if (perChannelSlot.waiting)
    {
        auto omniSpectra = fullSpectra;
        if (! shared)
        {
            // The variant is made in the shaped channels only after fullSpectra has been built
            // from them.
            const auto variantLength = ResponseShaping::makePerChannelVariant (shaped, length, getSampleRateInt());
            // The per-channel engine gets one channel, the second of the shaped channels, cut to
            // the variant's length.
            omniSpectra = std::make_shared<const ResponseSpectra> (shaped + 1, 1, variantLength);
        }
        if (convolverPerChannel.loadSpectra (std::move (omniSpectra), perChannelSlot.waitingSwap, true))
            perChannelSlot.waiting = false;
    }
}

bool TexturePlugAudioProcessor::isResponseHandOverPending() const
{
    // A request still counts as pending while it waits here or while its engine has not yet taken
    // it.
    const std::lock_guard<std::mutex> lock (loaderLock);
    for (const auto* slot : { &fromWSlot, &perChannelSlot })
        if (slot->waiting || slot->engine.isRequestOutstanding())
            return true;
    return false;
}

void TexturePlugAudioProcessor::timerCallback()
{
    // A restore or load on another thread holds the loader: try again on the next tick.
    const std::unique_lock<std::mutex> lock (loaderLock, std::try_to_lock);
    if (! lock.owns_lock())
        return;

    // exchange clears the flag as it reads it. When several program changes came between ticks,
    // only the last number stored is applied.
    if (programChangeReceived.exchange (false, std::memory_order_acq_rel))
    {
        const auto requested = pendingRir.load (std::memory_order_relaxed);
        // A program change to the response already loaded does nothing.
        if (requested != getIdxRir())
        {
            setIdxRir (requested);
            loadImpulseResponseLocked();
        }
    }
    // Every tick retries a hand-over that was refused while an engine was busy.
    handOverWaiting();
    // What the audio thread gave up is freed here, off the audio thread.
    convolverFromW.releaseTakenSets();
    convolverPerChannel.releaseTakenSets();
}

//==============================================================================
void TexturePlugAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The rate is truncated to whole hertz. A zero or unchanged rate keeps the response as loaded.
    const auto rate = static_cast<int> (sampleRate);
    {
        const std::lock_guard<std::mutex> lock (loaderLock);
        if (rate > 0 && rate != getSampleRateInt())
        {
            sampleRateHz.store (rate, std::memory_order_relaxed);
            // The response is resampled to the new rate on reload, and the pre-delay target is
            // recomputed from the parameter, because its sample count depends on the rate.
            loadImpulseResponseLocked();
            const auto milliseconds = getParameterValue (preDelay) * 100.0f;
            preDelayLine.setTarget (limitPreDelay (std::trunc (static_cast<float> (rate) * milliseconds / 1000.0f), rate));
        }
        // The audio thread is stopped: a request an engine was still serving (a keep swap being
        // prepared) is completed here, so that what waits for it is published before the first
        // block, without waiting for the timer.
        convolverFromW.takeRequestNow();
        convolverPerChannel.takeRequestNow();
        handOverWaiting();
    }
    // The configuration is chosen after the loader is released.
    chooseConfigurationAtPrepare();
    // Set last, so the first block with frames takes requests and settles glides after everything
    // above.
    streamStarting.store (true, std::memory_order_release);
}

void TexturePlugAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Denormals are flushed, so decaying reverb tails do not slow the block.
    juce::ScopedNoDenormals noDenormals;
    const auto numFrames = buffer.getNumSamples();
    // Both counts are clamped to the buffer, which can carry fewer channels than the buses.
    const auto hostInputs = juce::jmin (getHostInputChannels(), buffer.getNumChannels());
    const auto hostOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    // notDerived in shrinkTo means no shrink is due this block.
    auto shrinkTo = notDerived;
    const auto active = updateActiveChannels (buffer, hostInputs, numFrames, shrinkTo);
    // Program changes are only queued here; the timer loads them off the audio thread.
    readProgramChanges (midi);
    // The first block with frames: hosts may flush parameters or restore a state (as JUCE's LV2
    // wrapper does) between prepareToPlay and the first block of audio.
    if (numFrames > 0 && streamStarting.exchange (false, std::memory_order_acq_rel))
        startStream();

    // Longer host blocks run in pieces of at most 8192 frames, so that no frame escapes the reverb.
    for (int start = 0; start < numFrames; start += velmora::AmbisonicFormat::frameLimit)
        processPiece (buffer, start, juce::jmin (velmora::AmbisonicFormat::frameLimit, numFrames - start), active);
    updateMeters (buffer, active, numFrames);

    // Outputs beyond the active channels are silenced.
    for (int channel = active; channel < hostOutputs; ++channel)
        buffer.clear (channel, 0, numFrames);

    // The surplus channels fade out across this block and are dropped only from the next one.
    if (shrinkTo != notDerived)
    {
        for (int channel = shrinkTo; channel < juce::jmin (active, hostOutputs); ++channel)
            applyRamp (buffer.getWritePointer (channel), numFrames, false);
        setActiveChannels (juce::jmin (shrinkTo, hostInputs));
    }
    // The MIDI buffer is emptied, so no MIDI leaves the plugin.
    midi.clear();
}

void TexturePlugAudioProcessor::startStream() noexcept
{
    // Nothing plays yet to crossfade or glide from: a restored (or newly loaded) response, decay,
    // pre-delay, spread and dry/wet are heard as they are from the first sample, wherever the
    // loader and the host's automation left them.
    convolverFromW.takeRequestNow();
    // Both engines take any waiting request now, and each glide jumps to its target.
    convolverPerChannel.takeRequestNow();
    preDelayLine.settle();
    spreadCurrent = spreadTarget.load (std::memory_order_relaxed);
    dryCurrent = dryTarget.load (std::memory_order_relaxed);
}

void TexturePlugAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int start, int numFrames, int active) noexcept
{
    // A stack array of the largest channel count; only the first active entries are filled.
    float* channels[velmora::AmbisonicFormat::maxChannels];
    for (int c = 0; c < active; ++c)
        channels[c] = buffer.getWritePointer (c, start);

    // Only the channels the engines handle are convolved and pre-delayed; mixDryWet still blends
    // every active channel.
    const auto convolved = juce::jmin (active, AmbixConvolver::numChannels);
    // While the spread is locked only the engine fed from the first channel runs, and no spread is
    // mixed in.
    if (getLockSpread() == 1)
    {
        convolverFromW.processFromW (channels, wetBuffer.getArrayOfWritePointers(), convolved, numFrames);
    }
    else
    {
        convolverPerChannel.processPerChannel (channels, perChannelWetBuffer.getArrayOfWritePointers(), convolved, numFrames);
        convolverFromW.processFromW (channels, wetBuffer.getArrayOfWritePointers(), convolved, numFrames);
        // Both engines must have filled their buffers before they are blended.
        mixSpread (active, numFrames);
    }
    // Only the wet signal is delayed; the dry signal stays in the host buffer until mixDryWet.
    preDelayLine.process (wetBuffer.getArrayOfWritePointers(), convolved, numFrames);

    mixDryWet (channels, active, numFrames);
    // Output gain comes last, so it scales dry and wet alike.
    outputGain.process (channels, active, numFrames);
}

int TexturePlugAudioProcessor::updateActiveChannels (juce::AudioBuffer<float>& buffer, int hostInputs, int numFrames,
                                                     int& shrinkTo) noexcept
{
    // A configuration change requested before the first block is picked up here.
    chooseConfigurationIfUnset();
    auto active = getActiveChannels();

    // First block: a configuration the host cannot carry (even a restored one) gives way to the
    // host's own.
    if (active == notDerived && getWantedChannels() > hostInputs)
        setConfigurationIndex (velmora::AmbisonicFormat::configurationForHostChannels (hostInputs));

    if (takeConfigurationChange())
    {
        const auto wanted = getWantedChannels();
        // The first block starts at the wanted count with no ramp.
        if (active == notDerived)
        {
            active = wanted;
        }
        else if (wanted > active)
        {
            // Example: growing from 4 to 9 channels fades in channels 4 ... 8 over this block
            // before they are processed.
            for (int channel = active; channel < juce::jmin (wanted, buffer.getNumChannels()); ++channel)
                applyRamp (buffer.getWritePointer (channel), numFrames, true);
            active = wanted;
        }
        else if (wanted < active)
        {
            // processBlock fades the surplus out after processing and then sets the smaller count.
            shrinkTo = wanted; // this block still runs on the old count; the surplus fades out
        }
    }

    // Every block is clamped to the host's inputs and the format's maximum, whatever was wanted.
    active = juce::jmin (active, hostInputs, velmora::AmbisonicFormat::maxChannels);
    setActiveChannels (active);
    return active;
}

void TexturePlugAudioProcessor::readProgramChanges (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        // Only program changes are used: status 0xC0 ... 0xCF, on any MIDI channel, with a data
        // byte present.
        if (metadata.numBytes < 2 || (metadata.data[0] & 0xf0) != 0xc0)
            continue;
        // The mask keeps the 7-bit program number, 0 ... 127.
        const auto program = metadata.data[1] & 0x7f;
        if (! isSelectableProgram (program))
            continue;
        // pendingRir is stored before the flag with release, so a timer that sees the flag also
        // sees the number.
        pendingRir.store (program, std::memory_order_relaxed);
        programChangeReceived.store (true, std::memory_order_release);
    }
}

void TexturePlugAudioProcessor::mixSpread (int active, int numFrames) noexcept
{
    auto* const* wet = wetBuffer.getArrayOfWritePointers();
    const auto* const* perChannel = perChannelWetBuffer.getArrayOfReadPointers();
    const double target = spreadTarget.load (std::memory_order_relaxed);

    // The threshold decides between a per-sample glide and a fixed mix.
    if (std::abs (spreadCurrent - target) > 1.0e-6)
    {
        // The glide advances once per directional channel and sample.
        for (int i = 0; i < numFrames; ++i)
            for (int channel = 1; channel < active; ++channel)
            {
                // Each step closes 0.5% of the gap. Example: from 0 to 1 it takes about 919 steps
                // to come within 1%, and with 15 directional channels that is about 61 frames.
                spreadCurrent = static_cast<float> (target * 0.005 + spreadCurrent * 0.995);
                const auto s = spreadCurrent;
                // Spread 1 keeps only the engine fed from the first channel; spread 0 keeps only
                // the per-channel engine.
                wet[channel][i] = (1.0f - s) * perChannel[channel][i] + s * wet[channel][i];
            }
        return;
    }

    // Snapping to the target stops the glide from creeping forever below the threshold.
    spreadCurrent = static_cast<float> (target);
    const auto s = spreadCurrent;
    // Channel 0 is never blended; it keeps the output of the engine fed from the first channel.
    for (int channel = 1; channel < active; ++channel)
        for (int i = 0; i < numFrames; ++i)
            wet[channel][i] = wet[channel][i] * s + perChannel[channel][i] * (1.0f - s);
}

void TexturePlugAudioProcessor::mixDryWet (float* const* out, int active, int numFrames) noexcept
{
    const auto* const* wet = wetBuffer.getArrayOfReadPointers();
    const double target = dryTarget.load (std::memory_order_relaxed);

    // The dry glide advances once per frame for all channels. Example: from 0.7071 to 0, about 919
    // frames (19 ms at 48 kHz) bring it within 1%.
    if (std::abs (dryCurrent - target) > 7.0e-6)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            dryCurrent = static_cast<float> (target * 0.005 + dryCurrent * 0.995);
            // Equal power: the wet gain is sqrt(1 - dry²), so a dry gain of 0.7071 also gives a
            // wet gain of 0.7071.
            const auto wetGain = std::sqrt (std::max (0.0f, 1.0f - dryCurrent * dryCurrent));
            for (int channel = 0; channel < active; ++channel)
                out[channel][i] = out[channel][i] * dryCurrent + wet[channel][i] * wetGain;
        }
        return;
    }

    dryCurrent = static_cast<float> (target);
    // At a dry gain of 1 the output stays dry and the wet buffer is ignored.
    if (dryCurrent == 1.0f)
        return;
    if (dryCurrent == 0.0f)
    {
        // At a dry gain of 0 the wet signal is copied as it is, with no multiply.
        for (int channel = 0; channel < active; ++channel)
            std::copy (wet[channel], wet[channel] + numFrames, out[channel]);
        return;
    }
    const auto wetGain = std::sqrt (std::max (0.0f, 1.0f - dryCurrent * dryCurrent));
    for (int channel = 0; channel < active; ++channel)
        for (int i = 0; i < numFrames; ++i)
            out[channel][i] = out[channel][i] * dryCurrent + wet[channel][i] * wetGain;
}

void TexturePlugAudioProcessor::updateMeters (const juce::AudioBuffer<float>& buffer, int active, int numFrames) noexcept
{
    // Slots at or above the active count keep their values.
    for (int channel = 0; channel < juce::jmin (active, numMeterSlots); ++channel)
    {
        auto& slot = meterLevels[(size_t) channel];
        // Each slot takes the block's peak on the meter scale and passes it through meterFall
        // together with the slot's last value.
        const auto value = meterValueFor (buffer.getMagnitude (channel, 0, numFrames));
        slot.store (velmora::meterFall (slot.load (std::memory_order_relaxed), value), std::memory_order_relaxed);
    }
}

//==============================================================================
juce::String TexturePlugAudioProcessor::responseTableXml()
{
    // The XML has four columns with ids 1 ... 4 and the widths listed below, then one ITEM per
    // entry of responseRows, whose attributes are named after the columns.
    juce::XmlElement table ("DEMO_TABLE_DATA");
    auto* columns = table.createNewChildElement ("COLUMNS");
    const char* const columnNames[] { "Id", "Name", "Type", "Decay" };
    const int widths[] { 40, 128, 87, 58 };
    for (int column = 0; column < 4; ++column)
    {
        auto* element = columns->createNewChildElement ("COLUMN");
        element->setAttribute ("columnId", juce::String (column + 1));
        element->setAttribute ("name", columnNames[column]);
        element->setAttribute ("width", juce::String (widths[column]));
    }
    auto* data = table.createNewChildElement ("DATA");
    for (const auto& row : responseRows)
    {
        auto* item = data->createNewChildElement ("ITEM");
        item->setAttribute ("Id", row.id);
        // The names are decoded as UTF-8.
        item->setAttribute ("Name", juce::String::fromUTF8 (row.name));
        item->setAttribute ("Type", row.type);
        item->setAttribute ("Decay", row.decay);
    }
    // The table is written as one line with no XML header.
    return table.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace halvane
