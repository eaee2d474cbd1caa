// fake_pad.c: a gamepad for the end-to-end tests on a machine whose kernel cannot make one
// (no uinput, joydev or uhid). A FUSE file system serves three files:
//   event0   the pad, as an evdev device: it answers the input ioctls and returns the queued
//            events on read, or EAGAIN when none is queued
//   control  each line written, "TYPE CODE VALUE" in decimal, queues that event and a
//            SYN_REPORT after it, and becomes the pad's held state
//   status   "opens N reads M": how often event0 was opened and read, so that a test can wait
//            until the library reads the pad before it feeds it
//
//   fake_pad MOUNTPOINT    runs in the foreground until unmounted or sent SIGTERM or SIGINT
//
// The pad has a left and a right stick, two triggers, a hat (the d-pad) and eleven buttons,
// the four face buttons first. Its vendor code is the one set aside for tests.
#define FUSE_USE_VERSION 35

#include <errno.h>
#include <fuse.h>
#include <linux/input.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

#define QUEUE_LENGTH 1024

static const char pad_name[] = "Vexlorn Test Pad";

static const int pad_buttons[] = {BTN_SOUTH,  BTN_EAST,  BTN_NORTH, BTN_WEST,   BTN_TL,    BTN_TR,
                                  BTN_SELECT, BTN_START, BTN_MODE,  BTN_THUMBL, BTN_THUMBR};

struct axis {
    int code;
    int minimum;
    int maximum;
};

static const struct axis pad_axes[] = {
    {ABS_X, -32768, 32767},  {ABS_Y, -32768, 32767}, {ABS_Z, 0, 255},    {ABS_RX, -32768, 32767},
    {ABS_RY, -32768, 32767}, {ABS_RZ, 0, 255},       {ABS_HAT0X, -1, 1}, {ABS_HAT0Y, -1, 1},
};

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

// The queue is touched only from FUSE's one thread (the file system runs single-threaded).
static struct input_event queue[QUEUE_LENGTH];
static size_t queue_head;
static size_t queue_size;
static int abs_value[ABS_CNT];
static unsigned char key_held[KEY_CNT];
static unsigned opens;
static unsigned reads;

static void set_bit(unsigned char* bits, size_t room, int n) {
    if ((size_t)n / 8 < room) {
        bits[n / 8] |= (unsigned char)(1u << (n % 8));
    }
}

static const struct axis* find_axis(int code) {
    for (size_t i = 0; i < COUNT(pad_axes); ++i) {
        if (pad_axes[i].code == code) {
            return &pad_axes[i];
        }
    }
    return NULL;
}

static void enqueue(int type, int code, int value) {
    if (queue_size == QUEUE_LENGTH) {
        return;  // as a full kernel buffer does, the newest events are dropped
    }
    struct input_event* event = &queue[(queue_head + queue_size) % QUEUE_LENGTH];
    struct timeval now;
    gettimeofday(&now, NULL);
    event->input_event_sec = now.tv_sec;
    event->input_event_usec = now.tv_usec;
    event->type = (unsigned short)type;
    event->code = (unsigned short)code;
    event->value = value;
    ++queue_size;
}

// Only events the pad can send are queued; anything else is refused with EINVAL.
static int feed(int type, int code, int value) {
    if (type == EV_ABS && find_axis(code) != NULL) {
        abs_value[code] = value;
    } else if (type == EV_KEY && code >= 0 && code < KEY_CNT) {
        int known = 0;
        for (size_t i = 0; i < COUNT(pad_buttons); ++i) {
            known |= pad_buttons[i] == code;
        }
        if (!known) {
            return -EINVAL;
        }
        key_held[code] = value != 0;
    } else {
        return -EINVAL;
    }
    enqueue(type, code, value);
    enqueue(EV_SYN, SYN_REPORT, 0);
    return 0;
}

static int pad_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    memset(st, 0, sizeof *st);
    st->st_nlink = 1;
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
    } else if (strcmp(path, "/event0") == 0 || strcmp(path, "/status") == 0) {
        st->st_mode = S_IFREG | 0444;
    } else if (strcmp(path, "/control") == 0) {
        st->st_mode = S_IFREG | 0222;
    } else {
        return -ENOENT;
    }
    return 0;
}

static int pad_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                       struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0) {
        return -ENOENT;
    }
    const char* names[] = {".", "..", "event0", "control", "status"};
    for (size_t i = 0; i < COUNT(names); ++i) {
        fill(buf, names[i], NULL, 0, 0);
    }
    return 0;
}

static int pad_open(const char* path, struct fuse_file_info* fi) {
    if (strcmp(path, "/event0") == 0) {
        ++opens;
    } else if (strcmp(path, "/status") != 0 && strcmp(path, "/control") != 0) {
        return -ENOENT;
    }
    // Every read and write reaches this program; the kernel keeps no copy of these files.
    fi->direct_io = 1;
    fi->nonseekable = 1;
    return 0;
}

static int pad_read(const char* path, char* buf, size_t size, off_t offset,
                    struct fuse_file_info* fi) {
    (void)fi;
    if (strcmp(path, "/status") == 0) {
        char text[64];
        int length = snprintf(text, sizeof text, "opens %u reads %u\n", opens, reads);
        if (offset >= length) {
            return 0;
        }
        size_t part = (size_t)(length - offset) < size ? (size_t)(length - offset) : size;
        memcpy(buf, text + offset, part);
        return (int)part;
    }
    if (strcmp(path, "/event0") != 0) {
        return -EBADF;
    }
    ++reads;
    size_t fits = size / sizeof(struct input_event);
    if (queue_size == 0 || fits == 0) {
        return fits == 0 ? -EINVAL : -EAGAIN;
    }
    size_t count = fits < queue_size ? fits : queue_size;
    for (size_t i = 0; i < count; ++i) {
        memcpy(buf + i * sizeof(struct input_event), &queue[queue_head], sizeof queue[0]);
        queue_head = (queue_head + 1) % QUEUE_LENGTH;
    }
    queue_size -= count;
    return (int)(count * sizeof(struct input_event));
}

static int pad_write(const char* path, const char* buf, size_t size, off_t offset,
                     struct fuse_file_info* fi) {
    (void)offset;
    (void)fi;
    if (strcmp(path, "/control") != 0) {
        return -EBADF;
    }
    char text[4096];
    if (size >= sizeof text) {
        return -EFBIG;
    }
    memcpy(text, buf, size);
    text[size] = '\0';
    char* rest = text;
    char* line;
    while ((line = strsep(&rest, "\n")) != NULL) {
        int type, code, value;
        char extra;
        if (line[0] == '\0') {
            continue;
        }
        if (sscanf(line, "%d %d %d %c", &type, &code, &value, &extra) != 3) {
            return -EINVAL;
        }
        int refused = feed(type, code, value);
        if (refused != 0) {
            return refused;
        }
    }
    return (int)size;
}

// The ioctls a library asks of an evdev pad. Each one's reply size is in its number, so
// FUSE passes them without help; one it does not know reads as zeros.
static int pad_ioctl(const char* path, unsigned int cmd, void* arg, struct fuse_file_info* fi,
                     unsigned int flags, void* data) {
    (void)arg;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/event0") != 0) {
        return -ENOTTY;
    }
    if (_IOC_TYPE(cmd) != 'E' || (_IOC_DIR(cmd) & _IOC_READ) == 0) {
        return _IOC_TYPE(cmd) == 'E' && cmd == EVIOCGRAB ? 0 : -ENOTTY;
    }
    size_t room = _IOC_SIZE(cmd);
    unsigned char* out = data;
    memset(out, 0, room);
    unsigned nr = _IOC_NR(cmd);
    if (cmd == EVIOCGVERSION) {
        int version = EV_VERSION;
        memcpy(out, &version, room < sizeof version ? room : sizeof version);
        return 0;
    }
    if (cmd == EVIOCGID) {
        struct input_id id = {BUS_USB, 0x1209, 0x0001, 0x0111};
        memcpy(out, &id, room < sizeof id ? room : sizeof id);
        return 0;
    }
    if (nr == _IOC_NR(EVIOCGNAME(0))) {
        size_t length = room < sizeof pad_name ? room : sizeof pad_name;
        memcpy(out, pad_name, length);
        return (int)length;
    }
    if (nr == _IOC_NR(EVIOCGKEY(0))) {
        for (int code = 0; code < KEY_CNT; ++code) {
            if (key_held[code]) {
                set_bit(out, room, code);
            }
        }
        return (int)room;
    }
    if (nr >= _IOC_NR(EVIOCGABS(0)) && nr < _IOC_NR(EVIOCGABS(0)) + ABS_CNT) {
        const struct axis* a = find_axis((int)(nr - _IOC_NR(EVIOCGABS(0))));
        if (a == NULL) {
            return -EINVAL;
        }
        struct input_absinfo info = {abs_value[a->code], a->minimum, a->maximum, 0, 0, 0};
        if (a->maximum > 1) {
            info.fuzz = 16;
            info.flat = a->minimum < 0 ? 128 : 0;
        }
        memcpy(out, &info, room < sizeof info ? room : sizeof info);
        return 0;
    }
    if (nr >= _IOC_NR(EVIOCGBIT(0, 0)) && nr < _IOC_NR(EVIOCGBIT(EV_MAX, 0)) + 1) {
        int ev = (int)(nr - _IOC_NR(EVIOCGBIT(0, 0)));
        if (ev == 0) {
            set_bit(out, room, EV_SYN);
            set_bit(out, room, EV_KEY);
            set_bit(out, room, EV_ABS);
        } else if (ev == EV_KEY) {
            for (size_t i = 0; i < COUNT(pad_buttons); ++i) {
                set_bit(out, room, pad_buttons[i]);
            }
        } else if (ev == EV_ABS) {
            for (size_t i = 0; i < COUNT(pad_axes); ++i) {
                set_bit(out, room, pad_axes[i].code);
            }
        }
        return (int)room;
    }
    return 0;
}

static const struct fuse_operations operations = {
    .getattr = pad_getattr,
    .readdir = pad_readdir,
    .open = pad_open,
    .read = pad_read,
    .write = pad_write,
    .ioctl = pad_ioctl,
};

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s MOUNTPOINT\n", argv[0]);
        return 2;
    }
    // Foreground, one thread; auto_unmount: fusermount3 unmounts even if this process is
    // killed outright.
    char* fuse_argv[] = {argv[0], "-f", "-s", "-o", "auto_unmount", argv[1], NULL};
    return fuse_main(6, fuse_argv, &operations, NULL);
}
