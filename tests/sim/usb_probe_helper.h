// A tiny library linked against the real libusb: it walks the busses, opens
// the controller and exchanges one frame through the usb_* calls, the way
// the Movaris library does. A test links it together with the USB stand-in
// to show that such calls bind to the stand-in.
#pragma once

extern "C" {
// Writes request (64 bytes) to the first device with the controller's
// identifiers and reads the reply into reply (64 bytes). Returns the bulk
// read's result, or -1000 when no device was found or it did not open.
int usb_probe_exchange(const unsigned char* request, unsigned char* reply);
}
