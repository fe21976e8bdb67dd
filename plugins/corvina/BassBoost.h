#pragma once

#include <atomic>
#include <cmath>

namespace corvina
{
// The output's bass boost: each ear plus amount x a one-pole low-pass of itself (coefficient
// 0.01 whatever the rate, about 70 Hz at 44.1 kHz). The amount glides with the suite's gain
// convention; nothing runs while both the amount and its target are 0.
// Threads: setIndex from any thread; process on the audio thread.
class BassBoost
{
public:
    static constexpr int numEars = 2;

    // 0 off, 1, 2, 3 ("+9 dB") give amounts 1, 2 and 4.
    static float amountFor (int index) noexcept { return index == 3 ? 4.0f : index == 2 ? 2.0f : index == 1 ? 1.0f : 0.0f; }

    void setIndex (int newIndex) noexcept
    {
        index.store (newIndex, std::memory_order_relaxed);
        target.store (amountFor (newIndex), std::memory_order_relaxed);
    }
    int getIndex() const noexcept { return index.load (std::memory_order_relaxed); }
    float getTarget() const noexcept { return target.load (std::memory_order_relaxed); }
    float getCurrent() const noexcept { return current; } // audio thread

    // audio thread: ears [2][numFrames], in place.
    void process (float* const* ears, int numFrames) noexcept
    {
        const auto aim = target.load (std::memory_order_relaxed);
        if (aim == 0.0f && current == 0.0f)
            return;

        const bool settled = std::abs (current - aim) <= 0.000001f;
        if (settled)
            current = aim;
        for (int i = 0; i < numFrames; ++i)
        {
            if (! settled)
                current = (float) (0.995 * current + 0.005 * aim);
            for (int ear = 0; ear < numEars; ++ear)
            {
                const auto x = ears[ear][i];
                auto y = (float) (0.99 * state[ear] + 0.01 * x);
                if (std::abs (y) < 0.000001f)
                    y = 0.0f;
                state[ear] = y;
                ears[ear][i] = x + current * y;
            }
        }
    }

private:
    std::atomic<int> index { 0 };
    std::atomic<float> target { 0.0f };
    float current = 0.0f;
    float state[numEars] {};
};
} // namespace corvina
