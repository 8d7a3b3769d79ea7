#pragma once
// A page or panel of a window is a class over the window's components: it keeps the window as
// its first member `window_` and refers to each component it uses by the component's name.

#include "toolkit/Form.h"

#define PAGE_COMPONENT(Kind, Name) toolkit::Kind& Name{window_.Find<toolkit::Kind>(#Name)}
