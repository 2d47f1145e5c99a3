/* USB stand-in: the eleven libusb 0.1 calls the library uses, presenting one
 * controller (vendor 0x1209, product 0x0001) on one bus. Every frame written
 * to it goes to a simulator on 127.0.0.1 over UDP; the simulator's reply is
 * what the next bulk read returns. The switches below make the device absent
 * or misbehave; the counters show what the library did.
 *
 * Link it into a test executable ahead of the library (and of libusb) so the
 * dynamic linker binds the library's usb_* calls here. Thread-safe: the
 * library calls it under its call lock while a test reads the counters. */
#ifndef MOVARIS_USB_STANDIN_H
#define MOVARIS_USB_STANDIN_H

#ifdef __cplusplus
extern "C" {
#endif

#define USB_STANDIN_VENDOR 0x1209
#define USB_STANDIN_PRODUCT 0x0001

/* Simulator port on 127.0.0.1; takes effect at the next usb_open. */
void usb_standin_set_port(unsigned short port);

/* Back to a present, well-behaved device; counters to zero. */
void usb_standin_reset(void);

/* Non-zero: the bus carries no device. */
void usb_standin_set_no_device(int absent);
/* Non-zero: every bulk write fails (returns -EIO, nothing is forwarded). */
void usb_standin_set_failing_write(int failing);
/* Every bulk read returns n (n >= 0: only the first n reply bytes; n < 0: a
 * transfer error n) until cleared. */
void usb_standin_set_short_read(int n);
void usb_standin_clear_short_read(void);
/* Replies handed over with a checksum that does not match: the next `times`
 * replies (negative: every reply), or each with a probability drawn from a
 * generator seeded with `seed`. 0 / 0.0 switches it off. */
void usb_standin_set_bad_checksum(int times);
void usb_standin_set_bad_checksum_probability(double probability, unsigned long long seed);

/* Calls since the last reset. */
int usb_standin_writes(void);
int usb_standin_reads(void);
int usb_standin_opens(void);
int usb_standin_claims(void);
int usb_standin_releases(void);
int usb_standin_closes(void);
int usb_standin_interrupt_reads(void);

#ifdef __cplusplus
}
#endif

#endif
