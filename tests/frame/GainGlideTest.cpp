#include "GainGlide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// One channel of ones through the glide: the samples are the gains applied frame by frame.
std::vector<float> appliedGains (velmora::GainGlide& glide, int frames)
{
    std::vector<float> samples ((size_t) frames, 1.0f);
    float* channels[] { samples.data() };
    glide.process (channels, 1, frames);
    return samples;
}

TEST (GainGlide, FollowsTheOnePoleCurveTowardsItsTarget)
{
    velmora::GainGlide glide (1.0f);
    glide.setTarget (0.0f);
    const auto gains = appliedGains (glide, 1000);
    // Closed form of current = current * 0.995 + target * 0.005 from 1 towards 0: 0.995^(k + 1).
    for (int k : { 0, 1, 199, 999 })
        EXPECT_NEAR (gains[(size_t) k], std::pow (0.995, k + 1), 1.0e-5) << k;
    EXPECT_NEAR (gains[199], 0.367, 0.001); // 63 % of the step after about 200 frames
}

TEST (GainGlide, SnapsOnlyAtBlockStartsWhenWithinAMillionth)
{
    velmora::GainGlide glide (1.0f);
    glide.setTarget (1.0f + 2.0e-6f);
    const auto gliding = appliedGains (glide, 4);
    EXPECT_LT (gliding[3], 1.0f + 2.0e-6f); // still gliding: more than 1e-6 away at the block start

    velmora::GainGlide close (1.0f);
    close.setTarget (1.0f + 5.0e-7f);
    const auto snapped = appliedGains (close, 4);
    for (auto gain : snapped)
        EXPECT_EQ (gain, 1.0f + 5.0e-7f);
    EXPECT_EQ (close.getCurrent(), close.getTarget());
}

TEST (GainGlide, KeepsGlidingWithNoActiveChannels)
{
    velmora::GainGlide withChannels (0.0f), withoutChannels (0.0f);
    withChannels.setTarget (1.0f);
    withoutChannels.setTarget (1.0f);
    appliedGains (withChannels, 300);
    withoutChannels.process (nullptr, 0, 300);
    EXPECT_EQ (withoutChannels.getCurrent(), withChannels.getCurrent());
    EXPECT_GT (withoutChannels.getCurrent(), 0.7f);
}
} // namespace
