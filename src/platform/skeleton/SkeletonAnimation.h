#pragma once
// A skeleton drawn in the world: characters, tools and props of a level.

#include "platform/skeleton/SkeletonComponent.h"

namespace engine {

class SkeletonAnimation : public SkeletonComponent {};

}  // namespace engine
