// The program's tones: a square wave after the tones before it, through Web Audio, which starts
// at the first key (a browser lets no page sound before the user has done something) and rests
// between the tones.
'use strict';

const kovirTones = (function () {
  let audio = null;
  let audioUntil = 0;
  let audioRest = null;
  function startAudio() {
    if (audio || !window.AudioContext) return;
    try {
      audio = new AudioContext();
      // A running audio device costs the processor even in silence: it wakes with a tone.
      audio.suspend();
    } catch (e) {
      audio = null;
    }
  }
  function tone(frequencyHz, seconds) {
    if (kovirNotices.test) startAudio();
    if (!audio) return;
    if (audio.state === 'suspended') audio.resume();
    const start = Math.max(audio.currentTime, audioUntil);
    const oscillator = audio.createOscillator();
    const level = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = frequencyHz;
    level.gain.value = 0.15;
    oscillator.connect(level);
    level.connect(audio.destination);
    oscillator.start(start);
    oscillator.stop(start + seconds);
    oscillator.onended = function () {
      oscillator.disconnect();
      level.disconnect();
    };
    audioUntil = start + seconds;
    // A running audio device costs the processor all the time: it rests a little after the last
    // tone, and wakes with the next.
    if (audioRest !== null) clearTimeout(audioRest);
    audioRest = setTimeout(function () {
      audioRest = null;
      if (audio.currentTime >= audioUntil) audio.suspend();
    }, (audioUntil - audio.currentTime) * 1000 + 3000);
  }

  return { startAudio: startAudio, tone: tone };
})();
