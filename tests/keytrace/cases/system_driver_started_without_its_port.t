# The whole system: the driver starts while its port is absent (a USB serial adapter plugged in after the
# log-on). It waits for the port as for a lost one, quietly (no box within the minute), and reads as soon as
# the port comes.
system
driver none
at 0 port pull
at 100 driver start
at 3000 port return
at 6000 send 1e 9e
run 8000
---
3000..5000 reads driver
6000 post 41 80 1 61
6000 post 41 20000 1 61
6000 pulse
