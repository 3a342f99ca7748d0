// A library in libarchive's place with only its first two functions: the
// program must name the first one it lacks. Never called.
extern "C" {
void archive_read_new() {}
void archive_read_free() {}
}
