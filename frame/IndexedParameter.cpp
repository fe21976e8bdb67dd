#include "IndexedParameter.h"

#include "ValueText.h"

namespace velmora
{
IndexedParameter::IndexedParameter (int parameterIndex, const ParameterSpec& parameterSpec, Setter ownerSetter)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { parameterSpec.key, 1 }, parameterSpec.name),
      index (parameterIndex), spec (parameterSpec), setter (std::move (ownerSetter)), value (parameterSpec.defaultValue)
{
}

juce::String IndexedParameter::getText (float normalised, int maximumStringLength) const
{
    return juce::String (formatShortest (normalised)).substring (0, maximumStringLength);
}

float IndexedParameter::getValueForText (const juce::String& text) const
{
    return juce::jlimit (0.0f, 1.0f, parseLeadingFloat (text.toStdString()));
}
} // namespace velmora
