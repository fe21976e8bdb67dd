#include "SceneRegistry.h"

#include <algorithm>

namespace pivora
{
void SceneEntry::readParameters (const SceneSource& from)
{
    azimuth = from.getSceneParameter (0);
    elevation = from.getSceneParameter (1);
    distance = from.getSceneParameter (2);
    width = from.getSceneParameter (3);
    x = azimuth;
    y = 1.0f - elevation;
}

SceneRegistry& SceneRegistry::shared()
{
    static SceneRegistry registry;
    return registry;
}

int SceneRegistry::add (SceneSource& source)
{
    SceneEntry entry;
    entry.readParameters (source);
    entry.source = &source;

    const std::lock_guard<std::mutex> guard (lock);
    sceneEntries.push_back (std::move (entry));
    return static_cast<int> (sceneEntries.size());
}

int SceneRegistry::remove (const SceneSource& source)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = std::find_if (sceneEntries.begin(), sceneEntries.end(),
                                     [&] (const SceneEntry& entry) { return entry.source == &source; });
    if (found != sceneEntries.end())
        sceneEntries.erase (found);
    return static_cast<int> (sceneEntries.size());
}

int SceneRegistry::size() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (sceneEntries.size());
}

std::vector<SceneEntry> SceneRegistry::entries() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return sceneEntries;
}

bool SceneRegistry::refresh()
{
    const std::lock_guard<std::mutex> guard (lock);
    bool changed = false;
    for (auto& entry : sceneEntries)
    {
        if (entry.source == nullptr)
            continue;
        auto& source = *entry.source;
        entry.visible = source.isWidgetVisible();
        if (source.takeSceneChanged())
        {
            entry.readParameters (source);
            entry.widgetColour = source.getWidgetColour();
            entry.pointColour = entry.distance < 0.25f ? SceneEntry::nearColour : entry.widgetColour;
            entry.label = source.getWidgetLabel();
            changed = true;
        }
    }
    return changed;
}
} // namespace pivora
