# The whole system: a reset of the keyboard's line asked of the program that reads (the driver, later the
# settings program) loses, repeats and adds no key, also one held across it; asked of a driver that has
# handed the keyboard over, it says that it holds no port.
system
at 100 send 1e
at 200 reconfigure driver
at 300 send 9e
at 500 settings start
at 3000 reconfigure settings
at 3100 reconfigure driver
at 3200 send 30 b0
run 6000
---
0 reads driver
100 post 41 80 1 61
100 post 41 20000 1 61
100 pulse
500 reads nobody
2500 reads settings
3100 box "Unable to configure the serial port"
3200 post 42 80 1 62
3200 post 42 20000 1 62
3200 pulse
