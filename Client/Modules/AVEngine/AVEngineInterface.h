// The one place the module takes the control's interface from.
#pragma once

#include "av/AVCtrl2_TLB.h"
