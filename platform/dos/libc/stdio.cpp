#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos_calls.h"
#include "dos_errors.h"
#include "format.h"
#include "runtime.h"

enum class Buffering { full, per_print, none };

struct DosFile {
    bool in_use;
    bool writing;
    bool text; // LF written as CR LF; on reading CR dropped, 1Ah ends the data
    Buffering buffering;
    bool error;
    std::uint16_t error_code; // the first error's DOS code, or dos_error_short_write
    bool at_end;
    std::uint16_t handle;
    std::uint16_t next;   // reading: next byte of the buffer
    std::uint16_t filled; // bytes in the buffer
    unsigned char *buffer;
    std::uint16_t room; // the buffer's bytes
};

void (*runtime_before_stdout)() = nullptr;

namespace {

DosFile files[FOPEN_MAX];

// Standard input, which no program here reads, and standard error, which
// holds one message at a time, get small buffers; a longer message is
// written in parts. The others (standard output and the files) get 128
// bytes each: a run writes some kilobytes and reads files of some hundred
// bytes, so a larger buffer only takes room from the program's one segment.
constexpr std::uint16_t standard_input_room = 16;
constexpr std::uint16_t standard_error_room = 128;
constexpr std::uint16_t stream_room = 128;
unsigned char standard_input_buffer[standard_input_room];
unsigned char standard_error_buffer[standard_error_room];
unsigned char stream_buffers[FOPEN_MAX - 2][stream_room];

void give_buffer(DosFile *file)
{
    const long slot = file - files;
    if (slot == 0) {
        file->buffer = standard_input_buffer;
        file->room = standard_input_room;
    } else if (slot == 2) {
        file->buffer = standard_error_buffer;
        file->room = standard_error_room;
    } else {
        file->buffer = stream_buffers[slot == 1 ? 0 : slot - 2];
        file->room = stream_room;
    }
}

void init_stream(DosFile *file, std::uint16_t handle, bool writing, Buffering buffering)
{
    *file = DosFile{};
    give_buffer(file);
    file->in_use = true;
    file->writing = writing;
    file->text = true;
    file->buffering = buffering;
    file->handle = handle;
}

void mark_error(DosFile *file, std::uint16_t code)
{
    if (!file->error)
        file->error_code = code;
    file->error = true;
}

int write_buffer(DosFile *file)
{
    if (file->filled == 0)
        return 0;
    if (file->handle == 1 && runtime_before_stdout != nullptr)
        runtime_before_stdout();
    const DosResult result = dos_write(file->handle, file->buffer, file->filled);
    // DOS reports a full disk as a write of fewer bytes than asked.
    const bool whole = !result.failed && result.ax == file->filled;
    file->filled = 0;
    if (whole)
        return 0;
    mark_error(file, result.failed ? result.ax : dos_error_short_write);
    return EOF;
}

void put_byte(DosFile *file, unsigned char c)
{
    if (file->filled == file->room)
        write_buffer(file);
    file->buffer[file->filled++] = c;
}

int put_char(DosFile *file, int c)
{
    if (file == nullptr || !file->in_use || !file->writing) {
        if (file != nullptr)
            file->error = true;
        return EOF;
    }
    const unsigned char byte = static_cast<unsigned char>(c);
    if (file->text && byte == '\n')
        put_byte(file, '\r');
    put_byte(file, byte);
    return file->error ? EOF : byte;
}

// The end of one print: the console sees it now.
int end_print(DosFile *file)
{
    if (file->buffering != Buffering::full && write_buffer(file) != 0)
        return EOF;
    return file->error ? EOF : 0;
}

int refill(DosFile *file)
{
    const DosResult result = dos_read(file->handle, file->buffer, file->room);
    file->next = 0;
    file->filled = 0;
    if (result.failed) {
        mark_error(file, result.ax);
        return EOF;
    }
    if (result.ax == 0) {
        file->at_end = true;
        return EOF;
    }
    file->filled = result.ax;
    return 0;
}

int get_byte(DosFile *file)
{
    if (file->next == file->filled && (file->at_end || file->error || refill(file) != 0))
        return EOF;
    return file->buffer[file->next++];
}

int get_char(DosFile *file)
{
    if (file == nullptr || !file->in_use || file->writing)
        return EOF;
    int c = get_byte(file);
    if (!file->text)
        return c;
    while (c == '\r')
        c = get_byte(file);
    if (c == 0x1A) {
        file->at_end = true;
        file->next = file->filled;
        return EOF;
    }
    return c;
}

DosFile *free_slot()
{
    for (DosFile &file : files) {
        if (!file.in_use)
            return &file;
    }
    return nullptr;
}

void put_to_file(FormatSink *sink, char c);

struct FileSink {
    FormatSink sink;
    DosFile *file;
};

void put_to_file(FormatSink *sink, char c)
{
    put_char(reinterpret_cast<FileSink *>(sink)->file, c);
}

struct BufferSink {
    FormatSink sink;
    char *buffer;
    size_t size;
};

void put_to_buffer(FormatSink *sink, char c)
{
    BufferSink *b = reinterpret_cast<BufferSink *>(sink);
    const size_t at = static_cast<size_t>(sink->count);
    if (at + 1 < b->size)
        b->buffer[at] = c;
}

} // namespace

extern "C" {

FILE *stdin = &files[0];
FILE *stdout = &files[1];
FILE *stderr = &files[2];
}

void runtime_init_streams()
{
    init_stream(&files[0], 0, false, Buffering::full);
    init_stream(&files[1], 1, true, dos_is_console(1) ? Buffering::per_print : Buffering::full);
    init_stream(&files[2], 2, true, Buffering::none);
}

std::uint16_t runtime_error_code(FILE *file)
{
    return file->error ? file->error_code : 0;
}

void runtime_flush_all()
{
    for (DosFile &file : files) {
        if (file.in_use && file.writing)
            write_buffer(&file);
    }
}

extern "C" {

FILE *fopen(const char *name, const char *mode)
{
    const bool writing = mode[0] == 'w';
    if ((mode[0] != 'r' && !writing) || std::strchr(mode, '+') != nullptr)
        return nullptr;
    DosFile *file = free_slot();
    if (file == nullptr)
        return nullptr;
    // "wx": a new file only, never one that is there (C11's exclusive mode).
    const bool exclusive = writing && std::strchr(mode, 'x') != nullptr;
    const DosResult opened = exclusive ? dos_create_new(name) : writing ? dos_create(name) : dos_open(name);
    if (opened.failed) {
        errno = opened.ax;
        return nullptr;
    }
    // Every file the programs open is one the user named: CON or AUX would
    // wait for input, NUL would read as an empty file and swallow a write.
    if ((dos_device_info(opened.ax) & dos_info_device) != 0) {
        dos_close(opened.ax);
        errno = dos_error_device;
        return nullptr;
    }
    init_stream(file, opened.ax, writing, Buffering::full);
    file->text = std::strchr(mode, 'b') == nullptr;
    return file;
}

int fclose(FILE *file)
{
    if (file == nullptr || !file->in_use)
        return EOF;
    const int flushed = file->writing ? write_buffer(file) : 0;
    const bool closed = !dos_close(file->handle).failed;
    file->in_use = false;
    return flushed == 0 && closed && !file->error ? 0 : EOF;
}

int fflush(FILE *file)
{
    if (file == nullptr) {
        runtime_flush_all();
        return 0;
    }
    if (!file->in_use)
        return EOF;
    return file->writing ? write_buffer(file) : 0;
}

int getc(FILE *file)
{
    return get_char(file);
}

int ferror(FILE *file)
{
    return file->error ? 1 : 0;
}

int remove(const char *name)
{
    return dos_delete(name).failed ? -1 : 0;
}

int vfprintf(FILE *file, const char *format, va_list args)
{
    if (file == nullptr || !file->in_use || !file->writing)
        return -1;
    FileSink sink{{put_to_file, 0}, file};
    const int count = format_to(&sink.sink, format, args);
    return end_print(file) != 0 ? -1 : count;
}

int printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = vfprintf(stdout, format, args);
    va_end(args);
    return count;
}

int fprintf(FILE *file, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = vfprintf(file, format, args);
    va_end(args);
    return count;
}

int vsnprintf(char *buffer, size_t size, const char *format, va_list args)
{
    BufferSink sink{{put_to_buffer, 0}, buffer, size};
    const int count = format_to(&sink.sink, format, args);
    if (size > 0)
        buffer[static_cast<size_t>(count) < size ? static_cast<size_t>(count) : size - 1] = '\0';
    return count;
}

int snprintf(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = vsnprintf(buffer, size, format, args);
    va_end(args);
    return count;
}

} // extern "C"
