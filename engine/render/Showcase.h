#pragma once
/// The showcase scene needs the interface widgets, so it is built in the ui library; this is its usual path.
#include "engine/ui/Showcase.h"
