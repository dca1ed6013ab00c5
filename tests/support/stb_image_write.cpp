// The image writer the tests use to make image files in memory and on disk,
// linked into every test program once.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
