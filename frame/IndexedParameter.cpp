#include "IndexedParameter.h"

#include "ValueText.h"

namespace velmora
{
IndexedParameter::IndexedParameter (int parameterIndex, const ParameterSpec& parameterSpec, Setter ownerSetter)
    : index (parameterIndex), spec (parameterSpec), setter (std::move (ownerSetter)), value (parameterSpec.defaultValue)
{
}

juce::String IndexedParameter::getName (int maximumStringLength) const
{
    return juce::String (spec.name).substring (0, maximumStringLength);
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
