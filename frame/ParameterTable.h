#pragma once

#include <vector>

namespace velmora
{
// One row of a plug-in's parameter table: the host parameter at that index.
struct ParameterSpec
{
    const char* name;      // the host's name for it ("Attack Time")
    float defaultValue;    // normalised 0 ... 1
    const char* key;       // its state key and stable parameter id ("Attack")
};

// One child of a plug-in's state document, in the document's order.
struct StateKey
{
    enum class Kind
    {
        parameter,          // a host parameter's normalised value, restored through setParameter
        configurationIndex, // the ambisonic order index; restoring raises the configuration flag
        custom              // written and read by the plug-in itself
    };

    Kind kind;
    int index;        // the parameter index, or the plug-in's own id for custom keys
    const char* name; // unused for parameter keys, which take the parameter's key

    static constexpr StateKey forParameter (int parameterIndex) { return { Kind::parameter, parameterIndex, nullptr }; }
    static constexpr StateKey forConfiguration (const char* keyName) { return { Kind::configurationIndex, -1, keyName }; }
    static constexpr StateKey forCustom (int id, const char* keyName) { return { Kind::custom, id, keyName }; }
};

// (inputs, outputs) pairs a plug-in accepts on its main buses.
struct ChannelConfiguration
{
    int inputs;
    int outputs;
};

using ParameterTable = std::vector<ParameterSpec>;
using StateKeyTable = std::vector<StateKey>;
using ChannelConfigurations = std::vector<ChannelConfiguration>;
} // namespace velmora
