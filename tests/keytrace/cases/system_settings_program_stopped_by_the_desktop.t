# The whole system on a desktop, with the settings program reading the keyboard: a locked screen, sleep and a
# switch of user stop its reader as they stop the driver's. A key held at the lock or the sleep is repeated no
# more, keys pressed meanwhile are never typed, and the port is let go of (a switch of user leaves it to the
# driver of the session at the console); the driver does not take the keyboard meanwhile. When the hold ends
# the settings program, its box still ticked, reads again within 2 s.
system
at 500 settings start
at 3000 send 1e
at 3200 session lock
at 3400 send 9e 30 b0
at 4500 session unlock
at 7000 send 2e ae
at 8000 send 1e
at 8100 power sleep
at 8200 send 9e 30 b0
at 9000 power resume
at 11500 send 2e ae
at 12000 session disconnect
at 12200 send 12 92
at 13000 session connect
at 15500 send 17 97
run 16000
---
0 icon "Nimbra keyboard: reading COM1"
0 reads driver
500 icon "Nimbra keyboard: handed to the settings program"
500 reads nobody
2500 reads settings
3000 post 41 80 1 61
3000 post 41 20000 1 61
3000 pulse
3200 icon "Nimbra keyboard: screen locked"
3200 reads nobody
4500 icon "Nimbra keyboard: handed to the settings program"
4500..6500 reads settings
7000 post 43 80 1 63
7000 post 43 20000 1 63
7000 pulse
8000 post 41 80 1 61
8000 post 41 20000 1 61
8000 pulse
8100 icon "Nimbra keyboard: stopped for sleep"
8100 reads nobody
9000 icon "Nimbra keyboard: handed to the settings program"
9000..11000 reads settings
11500 post 43 80 1 63
11500 post 43 20000 1 63
11500 pulse
12000 icon "Nimbra keyboard: left to the user at the console"
12000 reads nobody
13000 icon "Nimbra keyboard: handed to the settings program"
13000..15000 reads settings
15500 post 49 80 1 69
15500 post 49 20000 1 69
15500 pulse
