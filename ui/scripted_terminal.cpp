#include "ui/scripted_terminal.h"
