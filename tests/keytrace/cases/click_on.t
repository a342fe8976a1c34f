# With the click on, every typing (first and repeats) is followed by the pulse and the click.
sound on
interval 200
at 21 send 1e
at 701 send 9e
run 800
---
21 post 41 80 1 61
21 post 41 20000 1 61
21 pulse
21 sound 0
271 post 41 80 1 61
271 post 41 20000 1 61
271 pulse
271 sound 0
471 post 41 80 1 61
471 post 41 20000 1 61
471 pulse
471 sound 0
671 post 41 80 1 61
671 post 41 20000 1 61
671 pulse
671 sound 0
