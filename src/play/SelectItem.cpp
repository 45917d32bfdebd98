#include "play/SelectItem.h"

// SelectItem is a plain holder of parts; everything it does is in the header.
