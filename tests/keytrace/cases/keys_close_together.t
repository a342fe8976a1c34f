# Keys whose bytes follow each other closely are each typed once, in the order made: a tap whose make and
# break arrive in one burst; two makes 2 ms apart; a make followed within a ms by the next make and both
# releases ("my" with rollover); Space, then Shift for a capital before Space is released.
at 101 send 1e 9e
at 201 send 30
at 203 send 2e
at 251 send b0
at 253 send ae
at 401 send 32
at 402 send 15
at 431 send b2
at 433 send 95
at 601 send 39
at 603 send 2a
at 641 send b9
at 661 send aa
at 681 send 30
at 721 send b0
run 1000
---
101 post 41 80 1 61
101 post 41 20000 1 61
101 pulse
201 post 42 80 1 62
201 post 42 20000 1 62
201 pulse
203 post 43 80 1 63
203 post 43 20000 1 63
203 pulse
401 post 4d 80 1 6d
401 post 4d 20000 1 6d
401 pulse
402 post 59 80 1 79
402 post 59 20000 1 79
402 pulse
601 key 20 down
601 key 20 up
601 pulse
681 post 42 80 1 42
681 post 42 20000 1 42
681 pulse
