/*
 * Value-initialised, so every hook stays null until the application sets it.
 */
#include "app/model/model_hooks.h"

CubeModelHooks g_CubeModelHooks = {};
